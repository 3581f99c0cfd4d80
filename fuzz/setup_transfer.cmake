# Kovant's transfer to and from the DVR: the engine fed with anything a DVR or the line may
# send, in any order.
ktr_add_fuzzer(setup_transfer SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_transfer_fuzzer.cpp LIBS ktr_setup_link_core)

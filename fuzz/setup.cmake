# Kovant's parsers of outside input: the DVR's reply frames (and the read's unpacking of
# its data packets) and ".kvf" settings files.
ktr_add_fuzzer(setup_reply SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_reply_fuzzer.cpp LIBS ktr_setup_link_core)
ktr_add_fuzzer(setup_kvf SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_kvf_fuzzer.cpp LIBS ktr_setup_link_core)

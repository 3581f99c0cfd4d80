# The player's file index: whatever a recording, still set or capture on disk holds.
ktr_add_fuzzer(fuzz_xvr_index SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/player/xvr_index_fuzz.cpp LIBS ktr_player_index)

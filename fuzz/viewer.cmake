# The multi-viewer's channel list file and the stored view lists of its layouts: files and
# settings anyone may edit or damage.
ktr_add_fuzzer(fuzz_channel_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer/channel_list_fuzz.cpp
  LIBS ktr_channel_list)
ktr_add_fuzzer(fuzz_display_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/viewer/display_list_fuzz.cpp
  LIBS ktr_viewer_layout)

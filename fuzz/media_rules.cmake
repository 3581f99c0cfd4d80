# The stored recording settings (a settings file anyone may edit) and the mount table.
ktr_add_fuzzer(fuzz_recording_settings SOURCES ${CMAKE_CURRENT_LIST_DIR}/recording_settings_fuzzer.cpp
  LIBS ktr_media_rules)

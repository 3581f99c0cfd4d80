# The DVR's stream, recordings, file names and captures: everything a DVR or a file on disk
# can hand these parsers.
set(dvr_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/dvr)
ktr_add_fuzzer(fuzz_packet_reader SOURCES ${dvr_fuzz_dir}/packet_reader_fuzz.cpp LIBS ktr_dvr)
ktr_add_fuzzer(fuzz_media_file_name SOURCES ${dvr_fuzz_dir}/media_file_name_fuzz.cpp LIBS ktr_dvr)
ktr_add_fuzzer(fuzz_recording_file SOURCES ${dvr_fuzz_dir}/recording_file_fuzz.cpp LIBS ktr_dvr)
ktr_add_fuzzer(fuzz_capture_file SOURCES ${dvr_fuzz_dir}/capture_file_fuzz.cpp LIBS ktr_capture_format)

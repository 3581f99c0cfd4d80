# What a DVR's FTP server and its search replies hand the client: folder listings, and the
# recording paths the backup turns into local file names.
set(ftp_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/ftp)
ktr_add_fuzzer(fuzz_ftp_listing SOURCES ${ftp_fuzz_dir}/ftp_listing_fuzz.cpp LIBS ktr_platform_ftp)
ktr_add_fuzzer(fuzz_search_reply SOURCES ${ftp_fuzz_dir}/search_reply_fuzz.cpp LIBS ktr_ftp_rules)

# JPEG pictures: stills from files, resources and captures.
ktr_add_fuzzer(fuzz_jpeg_decode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg/jpeg_decode_fuzz.cpp LIBS ktr_still_jpeg)

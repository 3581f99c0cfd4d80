# JPEG pictures: stills from files, resources and captures.
ktr_add_fuzzer(jpeg_decode_fuzzer SOURCES jpeg_decode_fuzzer.cpp LIBS ktr_still_jpeg)

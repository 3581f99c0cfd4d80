# Arbitrary buffers fed to an opened MPEG-2 decoder.
ktr_add_fuzzer(decoder_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/decoder_fuzzer.cpp LIBS ktr_decoder)

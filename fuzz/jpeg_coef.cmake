# The coefficient reader faces every still a user opens; the writer and the watermark run on
# whatever it accepts.
ktr_add_fuzzer(jpeg_coef SOURCES ${CMAKE_CURRENT_LIST_DIR}/jpeg_coef.cpp LIBS ktr_still_coef)

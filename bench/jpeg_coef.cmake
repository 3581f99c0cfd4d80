# Coefficient reading speed against libjpeg-turbo's jpeg_read_coefficients on the same files.
add_executable(bench_jpeg_coef
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_coef_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/media/still/jpeg_oracle.cpp)
target_link_libraries(bench_jpeg_coef PRIVATE ktr_still_coef JPEG::JPEG)
set_target_properties(bench_jpeg_coef PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

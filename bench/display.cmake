# YUY2-to-RGB throughput against libswscale converting the same pictures (anchor only).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KTR_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
add_executable(display_bench ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
target_link_libraries(display_bench PRIVATE ktr_yuy2 PkgConfig::KTR_SWSCALE)
set_target_properties(display_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# The display's conversion and scaling against libswscale and libyuv (anchors only).
find_package(PkgConfig REQUIRED)
pkg_check_modules(KTR_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
add_executable(display_bench ${CMAKE_CURRENT_LIST_DIR}/display_bench.cpp)
target_include_directories(display_bench PRIVATE ${KTR_LIBYUV_INCLUDE_DIR})
target_link_libraries(display_bench PRIVATE ktr_yuy2 ktr_platform Qt6::Gui PkgConfig::KTR_SWSCALE ${KTR_LIBYUV_LIBRARY})
set_target_properties(display_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Throughput of the stream packet reader against a plain pass reading the same bytes.
add_executable(bench_packet_reader ${CMAKE_CURRENT_SOURCE_DIR}/dvr/packet_reader_bench.cpp)
target_link_libraries(bench_packet_reader PRIVATE ktr_dvr)
set_target_properties(bench_packet_reader PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

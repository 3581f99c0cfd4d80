# The live path of TAVO_4CH and Brenlo_4CH and the playback of Zelpo_4CH (their main windows
# in the bench's process, against ktr-dvr-sim processes) against paced ffmpeg decodes of the
# same clips.
add_executable(live_bench ${CMAKE_CURRENT_LIST_DIR}/live_bench.cpp)
target_link_libraries(live_bench PRIVATE ktr_monitor_window ktr_viewer_window ktr_player_window ktr_media_app
                                         ktr_dvr_sim_launcher Qt6::Widgets)
target_compile_definitions(live_bench PRIVATE KTR_BENCH_PROGRAM_DIR="${KTR_PROGRAM_DIR}"
                                              KTR_BENCH_CLIP_DIR="${CMAKE_BINARY_DIR}/tools/dvr-sim/content")
# The programs' language libraries and the simulator's clips.
add_dependencies(live_bench TAVO_4CH Brenlo_4CH Zelpo_4CH ktr-dvr-sim)
set_target_properties(live_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

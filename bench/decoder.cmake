# The decoder against libavcodec and libmpeg2, with libswscale packing their pictures into
# YUY2 (speed anchors linked into this benchmark only). The streams are made by ffmpeg at
# build time: four channels of each content, never committed.
set(KTR_DECODER_BENCH_CONTENT ${CMAKE_BINARY_DIR}/bench/decoder-content)
find_program(KTR_BENCH_FFMPEG ffmpeg)
set(decoder_bench_sources
  "testsrc2=size=720x480:rate=30"
  "mandelbrot=size=720x480:rate=30"
  "smptehdbars=size=720x480:rate=30"
  "life=size=720x480:rate=30:mold=10:ratio=0.3:death_color=#C83232")
set(decoder_bench_streams "")
if(KTR_BENCH_FFMPEG)
  # name, then the encoder's options: interlaced coding, as the DVR sends it.
  foreach(content "bench|-g 15 -bf 2 -b:v 4M" "long-gop|-g 60 -bf 3 -b:v 5M")
    string(REPLACE "|" ";" content ${content})
    list(GET content 0 name)
    list(GET content 1 options)
    separate_arguments(options UNIX_COMMAND "${options}")
    set(channel 0)
    foreach(source IN LISTS decoder_bench_sources)
      set(stream ${KTR_DECODER_BENCH_CONTENT}/${name}-${channel}.m2v)
      add_custom_command(OUTPUT ${stream}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KTR_DECODER_BENCH_CONTENT}
        COMMAND ${KTR_BENCH_FFMPEG} -loglevel error -y -f lavfi -i ${source} -vf noise=alls=2:allf=t
                -frames:v 300 -c:v mpeg2video ${options} -flags +ildct+ilme ${stream}
        COMMENT "Decoder benchmark stream ${name}-${channel}"
        VERBATIM)
      list(APPEND decoder_bench_streams ${stream})
      math(EXPR channel "${channel} + 1")
    endforeach()
  endforeach()
else()
  message(WARNING "ffmpeg missing: decoder_bench has no streams to decode")
endif()
add_custom_target(decoder_bench_content DEPENDS ${decoder_bench_streams})

find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(KTR_AVCODEC IMPORTED_TARGET libavcodec libavutil)
  pkg_check_modules(KTR_MPEG2 IMPORTED_TARGET libmpeg2)
  pkg_check_modules(KTR_BENCH_SWSCALE IMPORTED_TARGET libswscale)
endif()
if(KTR_AVCODEC_FOUND AND KTR_MPEG2_FOUND AND KTR_BENCH_SWSCALE_FOUND)
  add_executable(decoder_bench ${CMAKE_CURRENT_LIST_DIR}/decoder_bench.cpp)
  target_compile_definitions(decoder_bench PRIVATE KTR_DECODER_BENCH_CONTENT="${KTR_DECODER_BENCH_CONTENT}")
  target_link_libraries(decoder_bench PRIVATE ktr_decoder PkgConfig::KTR_AVCODEC PkgConfig::KTR_MPEG2
                        PkgConfig::KTR_BENCH_SWSCALE ${CMAKE_DL_LIBS})
  set_target_properties(decoder_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(decoder_bench decoder_bench_content)
endif()
# Ours alone, without the anchors' libraries: for valgrind --tool=callgrind.
add_executable(decoder_profile ${CMAKE_CURRENT_LIST_DIR}/decoder_bench.cpp)
target_compile_definitions(decoder_profile PRIVATE KTR_BENCH_ANCHORS=0
                           KTR_DECODER_BENCH_CONTENT="${KTR_DECODER_BENCH_CONTENT}")
target_link_libraries(decoder_profile PRIVATE ktr_decoder ${CMAKE_DL_LIBS})
set_target_properties(decoder_profile PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
add_dependencies(decoder_profile decoder_bench_content)

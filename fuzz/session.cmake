# What the sessions do with each packet a DVR sends: the connection core's packet handling
# with the client's and a view's frame handling, the real decoder and the recordings; and
# the audio session's packets. Each program's session is fuzzed in a process of its own, as
# each has the process's one decoder to itself.
set(session_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/session)
ktr_add_fuzzer(fuzz_session_client SOURCES ${session_fuzz_dir}/client_stream_fuzz.cpp LIBS ktr_dvr_session)
ktr_add_fuzzer(fuzz_session_view SOURCES ${session_fuzz_dir}/view_stream_fuzz.cpp LIBS ktr_view_session)
ktr_add_fuzzer(fuzz_session_audio SOURCES ${session_fuzz_dir}/audio_stream_fuzz.cpp LIBS ktr_audio)

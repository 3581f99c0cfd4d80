# The DVR simulator's reading of a request: what a misbehaving test client can send it.
ktr_add_fuzzer(fuzz_dvr_sim_request SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dvr_sim/request_fuzz.cpp LIBS ktr_dvr_sim)

# Resident memory of the sessions across many lost connections, against the DVR simulator.
add_executable(soak_session ${CMAKE_CURRENT_LIST_DIR}/soak_session.cpp)
target_link_libraries(soak_session PRIVATE ktr_dvr_session ktr_view_session ktr_dvr_sim Qt6::Widgets)
set_target_properties(soak_session PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(TARGET ktr_dvr_sim_content)
  add_dependencies(soak_session ktr_dvr_sim_content)
endif()

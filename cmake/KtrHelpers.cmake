# Helpers shared by every folder's CMakeLists.txt.

# ktr_add_gtest(<name> SOURCES <files...> LIBS <targets...> [QT])
# A GoogleTest executable whose cases run as separate CTest tests.
# QT: the test gets a main() that creates a QApplication on the offscreen platform.
# Every test process runs with its own temporary settings, data and runtime folders
# (see tests/support/test_main.cpp) and finds the built language libraries in bin/.
function(ktr_add_gtest name)
  cmake_parse_arguments(ARG "QT" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ktr_test_main_qt)
  else()
    target_link_libraries(${name} PRIVATE ktr_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()

# Writes a .qrc file listing "<absolute path>=<alias>" entries under a prefix; returns the paths.
function(_ktr_write_qrc qrc prefix deps_var)
  set(content "<RCC>\n  <qresource prefix=\"${prefix}\">\n")
  set(deps "")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "=" eq REVERSE)
    string(SUBSTRING "${entry}" 0 ${eq} path)
    math(EXPR after "${eq} + 1")
    string(SUBSTRING "${entry}" ${after} -1 alias)
    string(APPEND content "    <file alias=\"${alias}\">${path}</file>\n")
    list(APPEND deps ${path})
  endforeach()
  string(APPEND content "  </qresource>\n</RCC>\n")
  file(GENERATE OUTPUT ${qrc} CONTENT "${content}")
  set(${deps_var} ${deps} PARENT_SCOPE)
endfunction()

# ktr_add_resource_bundle(<target> OUTPUT <file name> FILES <path=alias...>)
# A data-only resource library (Qt binary resource file) written beside the programs.
# No code is ever loaded from it. Each FILES entry is "<absolute path>=<name inside the bundle>".
function(ktr_add_resource_bundle target)
  cmake_parse_arguments(ARG "" "OUTPUT" "FILES" ${ARGN})
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}.qrc)
  _ktr_write_qrc(${qrc} "/" deps ${ARG_FILES})
  set(out ${KTR_PROGRAM_DIR}/${ARG_OUTPUT})
  add_custom_command(OUTPUT ${out}
    COMMAND Qt6::rcc --binary -o ${out} ${qrc}
    DEPENDS ${qrc} ${deps}
    COMMENT "Resource library ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

# ktr_embed_resources(<target> FILES <path=alias...>)
# The program's own built-in resources, served under ":/builtin/" when no library is loaded.
function(ktr_embed_resources target)
  cmake_parse_arguments(ARG "" "" "FILES" ${ARGN})
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}_builtin.qrc)
  _ktr_write_qrc(${qrc} "/builtin" deps ${ARG_FILES})
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/${target}_builtin_rcc.cpp)
  add_custom_command(OUTPUT ${cpp}
    COMMAND Qt6::rcc --name ${target}_builtin -o ${cpp} ${qrc}
    DEPENDS ${qrc} ${deps}
    VERBATIM)
  # Compiled into the program itself, so the resource initialiser always runs.
  target_sources(${target} PRIVATE ${cpp})
endfunction()

# ktr_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target; its seed corpus lives in fuzz/corpus/<name>/ and inputs of crashes
# once found in fuzz/regressions/<name>/ (replayed on every run).
function(ktr_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  set_property(GLOBAL APPEND PROPERTY KTR_FUZZERS ${name})
endfunction()

# The languages of the viewing programs' libraries, by file-name suffix, index order.
set(KTR_LANGUAGES Eng Kor Spain German French)

# ktr_language_files(<program> <language> <out_var>)
# Every file under resources/<program>/<language>/ as "<path>=<name inside the bundle>",
# plus what other folders registered for that program and language (generated pictures).
function(ktr_language_files program language out_var)
  set(dir ${PROJECT_SOURCE_DIR}/resources/${program}/${language})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*)
  set(entries "")
  foreach(path IN LISTS found)
    file(RELATIVE_PATH alias ${dir} ${path})
    list(APPEND entries "${path}=${alias}")
  endforeach()
  get_property(extra GLOBAL PROPERTY KTR_RESOURCES_${program}_${language})
  list(APPEND entries ${extra})
  set(${out_var} ${entries} PARENT_SCOPE)
endfunction()

# ktr_add_program_resources(<program>)
# The program's five language libraries beside it and its English set built in.
function(ktr_add_program_resources program)
  foreach(language IN LISTS KTR_LANGUAGES)
    ktr_language_files(${program} ${language} files)
    ktr_add_resource_bundle(lang_${program}_${language} OUTPUT ${program}_Lang${language}.DLL FILES ${files})
    add_dependencies(${program} lang_${program}_${language})
  endforeach()
  ktr_language_files(${program} Eng files)
  ktr_embed_resources(${program} FILES ${files})
endfunction()

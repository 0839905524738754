find_package(GTest REQUIRED)
include(GoogleTest)

# pexo_test(NAME SOURCES... LIBS libs...) : one GoogleTest binary, its cases registered with CTest.
function(pexo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main pexo_warnings)
  target_compile_definitions(${name} PRIVATE PEXO_TESTDATA_DIR="${PEXO_TESTDATA_DIR}"
                                             PEXO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}")
endfunction()

# pexo_locked_tests(TARGET LABEL label LOCKS lock... [TIMEOUT seconds]) :
# registers a binary's cases, each holding the named resources while it runs.
# Test discovery would write a list of locks as separate words, so they are set
# by a script CTest reads after the discovered cases.
function(pexo_locked_tests target)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "LOCKS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_cases
                       PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_locks.cmake)
  file(WRITE ${script}
       "if(${target}_cases)\n"
       "  set_tests_properties(\${${target}_cases} PROPERTIES RESOURCE_LOCK \"${T_LOCKS}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# pexo_e2e_tests(TARGET LOCKS lock...) : an end-to-end binary's cases, labelled e2e.
function(pexo_e2e_tests target)
  cmake_parse_arguments(T "" "" "LOCKS" ${ARGN})
  pexo_locked_tests(${target} LABEL e2e LOCKS ${T_LOCKS})
endfunction()

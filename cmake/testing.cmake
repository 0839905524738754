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

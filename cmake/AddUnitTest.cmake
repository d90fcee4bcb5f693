find_package(GTest REQUIRED)

# aes_selftest_add_test(NAME SOURCES src... [LIBRARIES lib...])
# One GoogleTest executable, registered with CTest under NAME. TESTDATA_DIR
# points at the copied known-answer files.
function(aes_selftest_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TESTDATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  aes_selftest_set_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# GoogleTest for the target: the installed package on a native build, built
# from source when cross-compiling (the host's libraries do not fit).
if(CMAKE_CROSSCOMPILING)
  set(AES_SELFTEST_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest sources built for the target when cross-compiling")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory("${AES_SELFTEST_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

# aes_selftest_uses_wine(TEST...)
# Tests that start Windows programs under wine need its session to be up;
# they carry the label wine.
function(aes_selftest_uses_wine)
  if(AES_SELFTEST_WINE_PREFIX)
    set_tests_properties(${ARGN} PROPERTIES FIXTURES_REQUIRED wine_session)
    set_property(TEST ${ARGN} APPEND PROPERTY LABELS wine)
  endif()
endfunction()

# aes_selftest_add_test(NAME SOURCES src... [LIBRARIES lib...] [LABELS label...])
# One GoogleTest executable, registered with CTest under NAME with LABELS
# (default: unit; wine is added under wine). TESTDATA_DIR points at the
# copied known-answer files.
function(aes_selftest_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TESTDATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  aes_selftest_set_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  aes_selftest_uses_wine(${name})
endfunction()

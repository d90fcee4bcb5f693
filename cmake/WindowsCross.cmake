# Settings for building the Windows program on a Linux host (mingw-w64) and
# running its tests there under wine.

# Boost is header-only here, so the host's copy serves the target too. The
# cross compiler must not see the rest of the host's include directory, so
# it gets a directory of its own holding nothing but a link to boost/.
find_path(AES_SELFTEST_HOST_BOOST_INCLUDE_DIR boost/version.hpp
  PATHS /usr/include /usr/local/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "Host include directory that holds boost/")
if(NOT AES_SELFTEST_HOST_BOOST_INCLUDE_DIR)
  message(FATAL_ERROR "Boost headers not found on the host; set AES_SELFTEST_HOST_BOOST_INCLUDE_DIR")
endif()
set(_boost_view "${CMAKE_BINARY_DIR}/host-boost")
file(MAKE_DIRECTORY "${_boost_view}")
file(CREATE_LINK "${AES_SELFTEST_HOST_BOOST_INCLUDE_DIR}/boost" "${_boost_view}/boost" SYMBOLIC)
file(STRINGS "${_boost_view}/boost/version.hpp" _boost_version REGEX "^#define BOOST_VERSION [0-9]+$")
string(REGEX REPLACE "[^0-9]" "" _boost_version "${_boost_version}")
if(NOT _boost_version OR _boost_version LESS 104700)
  message(FATAL_ERROR "Boost 1.47 or later is needed; ${AES_SELFTEST_HOST_BOOST_INCLUDE_DIR} holds ${_boost_version}")
endif()
add_library(Boost::headers INTERFACE IMPORTED)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_boost_view}")
unset(_boost_view)
unset(_boost_version)

# Tests run under wine in a prefix of this build tree. The prefix is set up
# and its server kept up by the wine_session test fixture (tests/).
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(AES_SELFTEST_WINE_PREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  set(AES_SELFTEST_WINE_RUN "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
  set(AES_SELFTEST_WINE_SESSION "${PROJECT_SOURCE_DIR}/scripts/wine-session.sh")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${AES_SELFTEST_WINE_RUN};${AES_SELFTEST_WINE_PREFIX}")
endif()

# No link time in the PE header (nor so in its checksum): the same sources
# give the same program.
add_link_options(LINKER:--no-insert-timestamp)

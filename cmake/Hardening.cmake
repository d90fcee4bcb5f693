# Debian's hardening flags (dpkg-buildflags with hardening=+all on amd64)
# for every target of the build: the shipped program, its tests, the fuzz
# replays and the benchmarks, so that the suite tests what ships. Each flag
# is probed with the compiler and linker in use, so GCC, Clang and MinGW
# all keep building with warnings as errors.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

set(_hardening_compile "")
set(_hardening_link "")

# _aes_selftest_probe(COMPILE|LINK FLAG VAR): appends FLAG to the compile
# or the link options when the compiler or the linker accepts it.
function(_aes_selftest_probe kind flag var)
  if(kind STREQUAL COMPILE)
    check_cxx_compiler_flag("${flag}" ${var})
    if(${var})
      set(_hardening_compile ${_hardening_compile} "${flag}" PARENT_SCOPE)
    endif()
  else()
    # The stack protector goes to the link too, where MinGW adds libssp
    # for it; LINKER: flags go to the linker itself.
    check_linker_flag(CXX "${flag}" ${var})
    if(${var})
      set(_hardening_link ${_hardening_link} "${flag}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

_aes_selftest_probe(COMPILE -Wformat AES_SELFTEST_HAS_WFORMAT)
if(AES_SELFTEST_HAS_WFORMAT)
  set(CMAKE_REQUIRED_FLAGS -Wformat)  # without it the option is ignored, with a warning
  _aes_selftest_probe(COMPILE -Werror=format-security AES_SELFTEST_HAS_FORMAT_SECURITY)
  unset(CMAKE_REQUIRED_FLAGS)
endif()
_aes_selftest_probe(COMPILE -fstack-protector-strong AES_SELFTEST_HAS_STACK_PROTECTOR)
if(AES_SELFTEST_HAS_STACK_PROTECTOR)
  _aes_selftest_probe(LINK -fstack-protector-strong AES_SELFTEST_LINKS_STACK_PROTECTOR)
endif()

if(WIN32)
  # Address space layout randomisation with 64-bit entropy, and no
  # execution of data pages.
  _aes_selftest_probe(LINK "LINKER:--dynamicbase" AES_SELFTEST_HAS_DYNAMICBASE)
  _aes_selftest_probe(LINK "LINKER:--high-entropy-va" AES_SELFTEST_HAS_HIGH_ENTROPY_VA)
  _aes_selftest_probe(LINK "LINKER:--nxcompat" AES_SELFTEST_HAS_NXCOMPAT)
else()
  _aes_selftest_probe(COMPILE -fstack-clash-protection AES_SELFTEST_HAS_STACK_CLASH)
  _aes_selftest_probe(COMPILE -fcf-protection AES_SELFTEST_HAS_CF_PROTECTION)
  _aes_selftest_probe(LINK "LINKER:-z,relro" AES_SELFTEST_HAS_RELRO)
  _aes_selftest_probe(LINK "LINKER:-z,now" AES_SELFTEST_HAS_NOW)

  # _FORTIFY_SOURCE needs optimisation (glibc warns without it, and the
  # warning is an error here), and the sanitizers replace the very libc
  # functions it checks: so optimised builds without sanitizers only.
  if(NOT CMAKE_C_FLAGS MATCHES "-fsanitize=" AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    add_compile_options(
      "$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release,RelWithDebInfo,MinSizeRel>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()

add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${_hardening_compile}>")
add_link_options(${_hardening_link})

# Position-independent executables: CMake adds the compile and link flags.
check_pie_supported(LANGUAGES C CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# No path of the machine that built it in any object: sources and the build
# tree are named relative to themselves.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=;-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")

unset(_hardening_compile)
unset(_hardening_link)

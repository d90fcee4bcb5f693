# The release: on Linux a Debian package (cpack -G DEB), on Windows a zip
# of one folder holding the program, the example configuration and the
# text files (cpack -G ZIP). The version is the project's.

set(AES_SELFTEST_MAINTAINER "The aes-selftest authors <aes-selftest@example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

set(CPACK_PACKAGE_NAME aes-selftest)
set(CPACK_PACKAGE_VENDOR "The aes-selftest authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "AES-128 round-trip self-test under a configured pass phrase")
set(CPACK_PACKAGE_DESCRIPTION "An operator's console tool that checks, on the machine where it runs, that an
AES-128 round trip works under a key derived from the pass phrase in
configuration.xml: it derives the key with SHA-256, encrypts a fixed test
vector in CBC mode, decrypts it again, prints every step in hexadecimal and
ends with a verdict.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(_text_dir "${PROJECT_BINARY_DIR}/release-text")

if(WIN32)
  # Text files with CR LF line ends and a .txt name, so that a double click
  # opens them in an editor.
  set(_text_files README.md LICENSE THIRD-PARTY-NOTICES CHANGELOG.md)
  set(_text_outputs "")
  foreach(_file IN LISTS _text_files)
    get_filename_component(_stem "${_file}" NAME_WE)
    set(_output "${_text_dir}/${_stem}.txt")
    add_custom_command(OUTPUT "${_output}"
      COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${_file} -DOUTPUT=${_output}
              -P ${PROJECT_SOURCE_DIR}/cmake/ToCrlf.cmake
      DEPENDS "${PROJECT_SOURCE_DIR}/${_file}" "${PROJECT_SOURCE_DIR}/cmake/ToCrlf.cmake"
      VERBATIM)
    list(APPEND _text_outputs "${_output}")
  endforeach()
  add_custom_target(release_text ALL DEPENDS ${_text_outputs})
  install(FILES ${_text_outputs} DESTINATION .)
  install(FILES examples/configuration.xml DESTINATION .)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(_doc_dir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}")
  # Compressed as Debian wants them: best compression, no name or time
  # stamp in the header. The package is native, so its changelog.gz is
  # the Debian changelog, written from CHANGELOG.md.
  file(MAKE_DIRECTORY "${_text_dir}")
  add_custom_command(OUTPUT "${_text_dir}/aes-selftest.1.gz"
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" gzip
            "${PROJECT_SOURCE_DIR}/docs/aes-selftest.1" "${_text_dir}/aes-selftest.1.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/docs/aes-selftest.1"
    VERBATIM)
  add_custom_command(OUTPUT "${_text_dir}/changelog.gz"
    COMMAND sh -c "sh \"$1\" \"$2\" \"$3\" \"$4\" | gzip -9n >\"$5\"" changelog
            "${PROJECT_SOURCE_DIR}/packaging/debian-changelog.sh"
            "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${CPACK_PACKAGE_NAME}"
            "${AES_SELFTEST_MAINTAINER}" "${_text_dir}/changelog.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/debian-changelog.sh"
            "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
    VERBATIM)
  set(_gzipped "${_text_dir}/aes-selftest.1.gz" "${_text_dir}/changelog.gz")
  add_custom_target(release_text ALL DEPENDS ${_gzipped})
  install(FILES "${_text_dir}/aes-selftest.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${_text_dir}/changelog.gz" README.md DESTINATION "${_doc_dir}")
  install(FILES packaging/copyright DESTINATION "${_doc_dir}")
  install(FILES examples/configuration.xml DESTINATION "${_doc_dir}/examples")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${AES_SELFTEST_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends from the libraries the program links (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)

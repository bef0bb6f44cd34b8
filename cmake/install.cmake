# cmake/install.cmake - installs the manual page and the documents beside the
# binary, as Debian lays them out, and packages the same tree as a Debian
# package (`make deb`).

# Built with the program, so that `make` leaves nothing for the install to
# make but the changelog, which is signed by whoever installs or packages.
set(KESTA_DOCUMENTS ${PROJECT_SOURCE_DIR}/cmake/documents.cmake)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/kesta.1.gz
  COMMAND ${CMAKE_COMMAND} -DDOCUMENT=gzip -DINPUT=${PROJECT_SOURCE_DIR}/kesta.1
          -DOUTPUT=${PROJECT_BINARY_DIR}/kesta.1.gz -P ${KESTA_DOCUMENTS}
  DEPENDS ${PROJECT_SOURCE_DIR}/kesta.1 ${KESTA_DOCUMENTS}
  COMMENT "Compressing the manual page" VERBATIM)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/copyright
  COMMAND ${CMAKE_COMMAND} -DDOCUMENT=copyright -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE
          -DOUTPUT=${PROJECT_BINARY_DIR}/copyright -P ${KESTA_DOCUMENTS}
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${KESTA_DOCUMENTS}
  COMMENT "Writing the copyright file" VERBATIM)
add_custom_target(documents DEPENDS ${PROJECT_BINARY_DIR}/kesta.1.gz
                                    ${PROJECT_BINARY_DIR}/copyright)
add_dependencies(kesta documents)

install(FILES ${PROJECT_BINARY_DIR}/kesta.1.gz DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/kesta.doc ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_BINARY_DIR}/copyright
        DESTINATION share/doc/kesta)
# Written straight into the tree being installed, with the maintainer of this
# install, so that two installs at once (the tests') can't mix theirs.
install(CODE "
  set(changelog \"share/doc/kesta/changelog.gz\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${changelog}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" -DDOCUMENT=changelog
    -DINPUT=${PROJECT_SOURCE_DIR}/cmake/changelog.in
    \"-DOUTPUT=\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${changelog}\"
    -P \"${KESTA_DOCUMENTS}\" COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/\${changelog}\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kesta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "compare two English documents sentence by sentence")
set(CPACK_PACKAGE_DESCRIPTION
    "kesta lists the changes that turn one plain-text English document into
another, sentence by sentence: which sentences were changed, deleted or
inserted, each followed by the sentences themselves, indented and
word-wrapped. Line breaks do not matter, so it suits drafts that were
reflowed between versions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages, as dpkg-shlibdeps (in dpkg-dev) works
# them out from the binary; `make deb` says so where it is missing. expat
# and minizip are loaded when the first archive is read, so the binary
# doesn't name them: their packages are given here, with the versions that
# their symbols files give the functions office_document.cpp takes.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libexpat1 (>= 2.0.1), libminizip1 (>= 1.1)")
# The maintainer, read when the package is made: see cmake/package.cmake.
set(CPACK_KESTA_FULLY_STATIC ${KESTA_FULLY_STATIC})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package.cmake)
include(CPack)

# Registered once the rest of CMakeLists.txt has decided whether there are
# tests at all.
function(kesta_add_document_tests)
  if(KESTA_BUILD_TESTS)
    add_test(NAME install_tree
      COMMAND ${PROJECT_SOURCE_DIR}/tests/install_test.sh
              ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    add_test(NAME manuals
      COMMAND ${PROJECT_SOURCE_DIR}/tests/manuals_test.sh
              $<TARGET_FILE:kesta> ${PROJECT_SOURCE_DIR})
    # The package as `make deb` makes it, checked once: in the plain build.
    if(NOT SANITIZE AND KESTA_SIMD)
      add_test(NAME lintian
        COMMAND ${PROJECT_SOURCE_DIR}/tests/lintian_test.sh
                ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
      set_tests_properties(lintian PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL kesta_add_document_tests)

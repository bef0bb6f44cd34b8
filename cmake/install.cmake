# cmake/install.cmake - installs the manual page and the documents beside the
# binary, and packages the same tree as a Debian package (`make deb`).

install(FILES ${PROJECT_SOURCE_DIR}/kesta.1 DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/kesta.doc ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION share/doc/kesta)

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
set(CPACK_PACKAGE_CONTACT "kesta project")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime libraries the binary links, as dpkg works them out;
# dpkg-shlibdeps comes with dpkg-dev, which a build machine may lack.
find_program(KESTA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KESTA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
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
  endif()
endfunction()
cmake_language(DEFER CALL kesta_add_document_tests)

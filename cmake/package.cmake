# cmake/package.cmake - read by cpack when it makes the package, so that the
# maintainer is whoever makes it, named as Debian's own tools name them.
if("$ENV{DEBFULLNAME}" STREQUAL "" OR "$ENV{DEBEMAIL}" STREQUAL "")
  message(FATAL_ERROR "The package needs its maintainer: set DEBFULLNAME to "
                      "your name and DEBEMAIL to your e-mail address")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
# Without it cpack would quietly leave the C library out of the dependencies.
find_program(KESTA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT KESTA_DPKG_SHLIBDEPS)
  message(FATAL_ERROR "The package's dependencies are worked out by "
                      "dpkg-shlibdeps, which is missing (on Debian: "
                      "apt-get install dpkg-dev)")
endif()
if(CPACK_KESTA_FULLY_STATIC)
  message(FATAL_ERROR "This build links the C library statically "
                      "(KESTA_FULLY_STATIC), which no package may: package a "
                      "build configured without it")
endif()

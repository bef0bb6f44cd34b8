# cmake/documents.cmake - writes one of the documents that are installed
# beside the program, as Debian wants them:
#   -DDOCUMENT=copyright -DINPUT=LICENSE -DOUTPUT=copyright
#       the licence in Debian's machine-readable copyright format;
#   -DDOCUMENT=gzip -DINPUT=FILE -DOUTPUT=FILE.gz
#       compressed with gzip -9n (no name, no time: the same bytes every time);
#   -DDOCUMENT=changelog -DINPUT=changelog.in -DOUTPUT=changelog.gz
#       the changelog, signed by DEBFULLNAME <DEBEMAIL>, compressed.
cmake_minimum_required(VERSION 3.24)

function(compress input output)
  find_program(GZIP_PROGRAM gzip)
  if(NOT GZIP_PROGRAM)
    message(FATAL_ERROR "gzip is needed to compress ${input}")
  endif()
  execute_process(COMMAND ${GZIP_PROGRAM} -9nc INPUT_FILE ${input}
                  OUTPUT_FILE ${output}.part RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${input} failed")
  endif()
  file(RENAME ${output}.part ${output})
  file(CHMOD ${output} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

if(DOCUMENT STREQUAL "copyright")
  file(STRINGS ${INPUT} lines)
  list(POP_FRONT lines title)
  # Debian's name for this text: "MIT" names several licences.
  if(NOT title STREQUAL "MIT License")
    message(FATAL_ERROR "${INPUT} no longer starts with \"MIT License\": "
                        "give cmake/documents.cmake the licence's short name")
  endif()
  set(holder "")
  set(text "")
  foreach(line IN LISTS lines)
    if(holder STREQUAL "" AND line MATCHES "^Copyright \\(c\\) (.+)$")
      set(holder ${CMAKE_MATCH_1})
    elseif(NOT holder STREQUAL "")
      if(line STREQUAL "")
        string(APPEND text " .\n")
      else()
        string(APPEND text " ${line}\n")
      endif()
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" text "${text}")  # the blank after the holder
  if(holder STREQUAL "" OR text STREQUAL "")
    message(FATAL_ERROR "${INPUT}: no \"Copyright (c) ...\" line with the "
                        "licence's text after it")
  endif()
  file(WRITE ${OUTPUT}.part
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kesta

Files: *
Copyright: ${holder}
License: Expat
${text}")
  file(RENAME ${OUTPUT}.part ${OUTPUT})
  file(CHMOD ${OUTPUT} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
elseif(DOCUMENT STREQUAL "gzip")
  compress(${INPUT} ${OUTPUT})
elseif(DOCUMENT STREQUAL "changelog")
  # Debian's tools take the maintainer from these two variables. An install
  # without them (make install by a user) names the project, as LICENSE
  # does, and no address; `make deb` refuses to go on without them.
  if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL}
     AND NOT "$ENV{DEBFULLNAME}" STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
    set(KESTA_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(KESTA_MAINTAINER "The kesta developers")
  endif()
  configure_file(${INPUT} ${OUTPUT}.text @ONLY)
  compress(${OUTPUT}.text ${OUTPUT})
  file(REMOVE ${OUTPUT}.text)
else()
  message(FATAL_ERROR "documents.cmake: DOCUMENT=${DOCUMENT} is none of "
                      "copyright, gzip, changelog")
endif()

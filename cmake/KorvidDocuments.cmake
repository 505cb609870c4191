# The documents installed beside the programs, made at build time into
# ${CMAKE_BINARY_DIR}/doc. The POSIX build installs them in Debian's layout:
# the manual pages, the changelog, the README and its guides compressed, the
# licence as a machine-readable copyright file, the examples under the
# documentation folder. The Windows build installs what a Windows user opens
# with a double click: its own README and the licence as text with CR LF line
# ends, the manual pages as HTML as they read for that build, and the
# examples.
set(korvid_doc_dir ${CMAKE_BINARY_DIR}/doc)
set(korvid_manual_pages ${PROJECT_SOURCE_DIR}/man/korvid.1 ${PROJECT_SOURCE_DIR}/man/korvid-cat.1)
set(korvid_examples stations.bin north.bin south.bin inputs.txt merge.sql)
list(TRANSFORM korvid_examples PREPEND ${PROJECT_SOURCE_DIR}/examples/)
set(korvid_documents)
# The guides for users (docs/), shipped with the Debian package.
set(korvid_guides using git safety windows speed)

# Makes ${korvid_doc_dir}/NAME from SOURCE with make_document.cmake's KIND;
# further -D definitions may follow.
function(korvid_document name kind source)
  add_custom_command(OUTPUT ${korvid_doc_dir}/${name}
    COMMAND ${CMAKE_COMMAND} -DKIND=${kind} -DIN=${source} -DOUT=${korvid_doc_dir}/${name}
            ${ARGN} -P ${PROJECT_SOURCE_DIR}/cmake/make_document.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/make_document.cmake VERBATIM)
  set(korvid_documents ${korvid_documents} ${korvid_doc_dir}/${name} PARENT_SCOPE)
endfunction()

if(WIN32)
  find_program(KORVID_MANDOC mandoc REQUIRED)

  # Windows users get a README of their own: the project's README.md is the
  # developers' (apt, scripts, export PATH).
  korvid_document(README.txt windows_text ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
                  -DBOM=ON)
  # At configure time: CPack checks that the installer's licence page has
  # its file when it is configured.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${korvid_doc_dir}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${korvid_doc_dir}/README.txt ${korvid_doc_dir}/LICENSE.txt DESTINATION .)

  foreach(page IN LISTS korvid_manual_pages)
    get_filename_component(name ${page} NAME_WLE)
    korvid_document(${name}.html manual_html ${page} -DMANDOC=${KORVID_MANDOC})
    install(FILES ${korvid_doc_dir}/${name}.html DESTINATION doc)
  endforeach()

  install(FILES ${korvid_examples} DESTINATION examples)
else()
  find_program(KORVID_GZIP gzip REQUIRED)

  # Debian's machine-readable copyright file, its licence text taken from
  # LICENSE so that the two cannot differ: the copyright line, then the
  # permission text as a continuation field (each line indented by a space,
  # an empty line written as " .").
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" found "${license}")
  set(KORVID_COPYRIGHT "${CMAKE_MATCH_1}")
  string(FIND "${license}" "Permission is hereby granted" start)
  if(NOT found OR start EQUAL -1)
    message(FATAL_ERROR "LICENSE: no copyright line or no permission text")
  endif()
  string(SUBSTRING "${license}" ${start} -1 license)
  string(STRIP "${license}" license)
  string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
  string(REGEX REPLACE "\n" "\n " KORVID_LICENSE_TEXT " ${license}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${korvid_doc_dir}/copyright @ONLY)

  # The changelog's newest entry must be the version being packaged: a new
  # version needs its entry before it can be packaged.
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in newest LIMIT_COUNT 1)
  if(NOT newest MATCHES "^korvid \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog.in begins with '${newest}', "
                        "not with an entry for korvid ${PROJECT_VERSION}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${korvid_doc_dir}/changelog @ONLY)

  foreach(source IN LISTS korvid_manual_pages ITEMS ${korvid_doc_dir}/changelog
                                                   ${PROJECT_SOURCE_DIR}/README.md)
    get_filename_component(name ${source} NAME)
    korvid_document(${name}.gz gzip ${source} -DGZIP=${KORVID_GZIP})
  endforeach()

  install(FILES ${korvid_doc_dir}/korvid.1.gz ${korvid_doc_dir}/korvid-cat.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${korvid_doc_dir}/copyright ${korvid_doc_dir}/changelog.gz
                ${korvid_doc_dir}/README.md.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${korvid_examples} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  # The guides, in the folder the README's links name.
  file(MAKE_DIRECTORY ${korvid_doc_dir}/docs)
  foreach(guide IN LISTS korvid_guides)
    korvid_document(docs/${guide}.md.gz gzip ${PROJECT_SOURCE_DIR}/docs/${guide}.md
                    -DGZIP=${KORVID_GZIP})
    install(FILES ${korvid_doc_dir}/docs/${guide}.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
  endforeach()
endif()

add_custom_target(korvid_documents ALL DEPENDS ${korvid_documents})

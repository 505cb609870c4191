# CPack: a Debian package of the POSIX build; a zip and an installer of the
# Windows build. What goes into them is what `cmake --install` installs (the
# programs, and the documents of KorvidDocuments.cmake).
set(CPACK_PACKAGE_NAME korvid)
set(CPACK_PACKAGE_VENDOR "korvid developers")
set(CPACK_PACKAGE_CONTACT "${KORVID_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "merge packed database files, asking about differing entries")
# Lines of at most 72 characters: Debian shows them as they stand.
set(CPACK_PACKAGE_DESCRIPTION [[
korvid merges database files whose text lines are packed four characters
into four bytes: an output file and any number of input files, named on
the command line or in a list file. It keeps one entry per key, asks on
the console which of two differing entries to keep (or settles every
duplicate by date after one answer), can scale the file's constants by a
zoom factor, and replaces the output file only once the merged file is
complete. Before a run, korvid-cat --plan shows what korvid would do with
the same command line, writing nothing.

korvid-cat prints database files as text lines, or with --format csv or
--format jsonl as records for other tools; packs text lines or such
records into a database file (--pack); checks files for damage
(--check); compares two files entry by entry (--diff); plans a korvid
run (--plan); merges three versions of a file by key, as git's merge
driver (--merge3); and shows database files to git as text (--textconv).]])
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The programs without their symbols and debugging sections.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_SYSTEM_NAME win64)

  # The installer (korvid-VERSION-win64.exe): a 64-bit installer into
  # Program Files\korvid, with an uninstaller registered under Programs and
  # Features, an options page that offers to put bin on the PATH, and Start
  # menu entries for the README and the manual pages. A new version removes
  # the one installed before, once its options are checked, waiting for it,
  # and keeps its PATH choice (installer.nsh, not the template's .onInit).
  set(CPACK_PACKAGE_INSTALL_DIRECTORY korvid)
  set(CPACK_NSIS_PACKAGE_NAME "korvid ${PROJECT_VERSION}")
  set(CPACK_NSIS_DISPLAY_NAME "korvid ${PROJECT_VERSION}")
  set(CPACK_NSIS_CONTACT "${KORVID_PACKAGE_MAINTAINER}")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\korvid.exe")
  set(CPACK_NSIS_MODIFY_PATH ON)
  set(CPACK_NSIS_MENU_LINKS
      README.txt "korvid README"
      doc/korvid.html "korvid manual"
      doc/korvid-cat.html "korvid-cat manual")
  # The licence page shows the CR LF copy the packages hold.
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/doc/LICENSE.txt)
  # Program Files proper, not its 32-bit twin, takes a 64-bit installer,
  # which also writes the registry's 64-bit view.
  # (NSIS's single quotes: double ones would reach the script unescaped.)
  string(JOIN "\n" CPACK_NSIS_DEFINES
      "Target amd64-unicode"
      "!define KORVID_VENDOR '${CPACK_PACKAGE_VENDOR}'"
      "!define KORVID_UNINSTALL_KEY 'Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\${CPACK_PACKAGE_INSTALL_DIRECTORY}'"
      "!include '${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsh'")
  # The options checked and the installation replaced removed first, and
  # the PATH choice of a silent install (/PATH=user|all|no), installer.nsh.
  set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "Call korvid_prepare_install")
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "Call korvid_path_choice_from_command_line")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends computed by dpkg-shlibdeps from the libraries the programs link
  # and the symbol versions they use, e.g. libc6 (>= 2.34).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  # A stripped install (CPack's, `cmake --install --strip`) also drops the
  # compilers' identification notes (.comment), as Debian strips its own
  # programs. This runs after the programs' own install rules (CMP0082).
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program $<TARGET_FILE_NAME:korvid> $<TARGET_FILE_NAME:korvid-cat>)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()

include(CPack)

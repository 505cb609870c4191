# korvid_windows_manifest(<target>): in the Windows build, the program
# carries the application manifest (packaging/windows/korvid.manifest):
# the UTF-8 code page for what is left narrow, and paths past 260
# characters. The programs and the test programs carry the same one, so
# that a test sees names as the programs do. Nothing in the POSIX build.
if(WIN32)
  enable_language(RC)
  set(KORVID_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/korvid.manifest)
  set(KORVID_MANIFEST_RC ${CMAKE_BINARY_DIR}/korvid_manifest.rc)
  # 1 and 24: the resource the system reads a program's manifest from.
  file(CONFIGURE OUTPUT ${KORVID_MANIFEST_RC}
       CONTENT "1 24 \"${KORVID_MANIFEST}\"\n")
  set_property(SOURCE ${KORVID_MANIFEST_RC} APPEND PROPERTY OBJECT_DEPENDS ${KORVID_MANIFEST})
endif()

function(korvid_windows_manifest target)
  if(WIN32)
    target_sources(${target} PRIVATE ${KORVID_MANIFEST_RC})
  endif()
endfunction()

# korvid_library_headers(<target>): the library's include/ folder is what
# others see; the headers beside its sources are its own. The library's
# tests (and fuzz targets) may look inside: korvid_private_headers(<user>
# <library>...) gives them its folder too.
function(korvid_library_headers target)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(TARGET ${target} PROPERTY KORVID_PRIVATE_HEADERS ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

function(korvid_private_headers user)
  foreach(library IN LISTS ARGN)
    get_target_property(folder ${library} KORVID_PRIVATE_HEADERS)
    target_include_directories(${user} PRIVATE ${folder})
  endforeach()
endfunction()

# korvid_library_variants(<name> <maker> [SEAMS <source>...]): the library
# that <maker>(<suffix>) makes, once as <name> for the programs and, when
# tests or fuzz targets are built, once more as <name>_testable for them:
# compiled with KORVID_TEST_SEAMS, so that the test hooks (the setters of
# the *_test_seams.h headers and what they set) exist, with the SEAMS
# sources added. <maker> links the libraries it builds on with the same
# suffix. The programs link <name>, which holds no hook.
function(korvid_library_variants name maker)
  cmake_parse_arguments(ARG "" "" "SEAMS" ${ARGN})
  cmake_language(CALL ${maker} "")
  if(KORVID_TESTS OR KORVID_FUZZ)
    cmake_language(CALL ${maker} _testable)
    target_compile_definitions(${name}_testable PUBLIC KORVID_TEST_SEAMS)
    target_sources(${name}_testable PRIVATE ${ARG_SEAMS})
  endif()
endfunction()

# korvid_testable_libraries(<out> <library>...): the libraries a test or a
# fuzz target links in place of those named: their test builds.
function(korvid_testable_libraries out)
  set(result)
  foreach(library IN LISTS ARGN)
    if(TARGET ${library}_testable)
      list(APPEND result ${library}_testable)
    else()
      list(APPEND result ${library})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

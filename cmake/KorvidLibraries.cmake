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

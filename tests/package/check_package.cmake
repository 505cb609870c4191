# Runs CPack in BUILD_DIR with GENERATOR into OUTPUT_DIR and fails unless the
# package lists every path in ENTRIES.
file(REMOVE_RECURSE ${OUTPUT_DIR})
execute_process(COMMAND cpack -G ${GENERATOR} -B ${OUTPUT_DIR}
                WORKING_DIRECTORY ${BUILD_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE log
                ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()

if(GENERATOR STREQUAL DEB)
  file(GLOB package ${OUTPUT_DIR}/*.deb)
  execute_process(COMMAND dpkg-deb --contents ${package} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE status)
else()
  file(GLOB package ${OUTPUT_DIR}/*.zip)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${package} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0 OR NOT package)
  message(FATAL_ERROR "cannot list the package in ${OUTPUT_DIR}")
endif()

foreach(entry IN LISTS ENTRIES)
  string(FIND "${listing}" "${entry}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${package} lacks ${entry}; it holds:\n${listing}")
  endif()
endforeach()
message(STATUS "${package} holds ${ENTRIES}")

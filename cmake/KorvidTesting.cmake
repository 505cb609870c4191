# GoogleTest for both builds: Debian's libgtest-dev natively, and for the
# Windows build the sources Debian ships, compiled with the cross toolchain.
if(CMAKE_CROSSCOMPILING)
  set(KORVID_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${KORVID_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# One ctest test per test executable: under wine every process start costs,
# so the suite starts each executable once and lets GoogleTest run its cases.
# LIBS are linked in their test builds, which hold the test hooks; INTERNALS
# names the libraries whose own headers (the hooks' among them) the tests
# may include.
function(korvid_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INTERNALS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  korvid_windows_manifest(${name})
  korvid_testable_libraries(libraries ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE ${libraries} GTest::gtest_main GTest::gtest)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  korvid_private_headers(${name} ${ARG_INTERNALS})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

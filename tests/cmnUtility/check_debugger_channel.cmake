# Runs debugstr_probe under the emulator with OutputDebugStringA traced and
# checks that each scenario sent exactly the expected strings, in order.
# Wine writes one trace line per call on standard error:
#   0138:warn:debugstr:OutputDebugStringA "text"
# with a line feed in the text shown as the two characters \n.
# Usage: cmake -DEMULATOR=wine -DPROBE=probe.exe -P check_debugger_channel.cmake

set(ENV{WINEDEBUG} "-all,+debugstr")

function(expect_channel scenario)
  execute_process(COMMAND ${EMULATOR} ${PROBE} ${scenario}
                  RESULT_VARIABLE status ERROR_VARIABLE traced OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${scenario}: probe exit status ${status}\n${traced}")
  endif()
  # A CMake list does not split inside square brackets; stand-ins keep the
  # brackets of the nickname from joining trace lines.
  string(REPLACE "[" "<lb>" lines "${traced}")
  string(REPLACE "]" "<rb>" lines "${lines}")
  string(REPLACE "\n" ";" lines "${lines}")
  set(sent "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-f]+:[a-z]+:debugstr:OutputDebugStringA \"(.*)\"$")
      list(APPEND sent "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(REPLACE "[" "<lb>" expected "${ARGN}")
  string(REPLACE "]" "<rb>" expected "${expected}")
  if(NOT "${sent}" STREQUAL "${expected}")
    message(FATAL_ERROR "${scenario}: debugger channel got [${sent}], expected [${expected}]\n${traced}")
  endif()
  message(STATUS "${scenario}: ${sent}")
endfunction()

# Three calls for the bracketed nickname, then the message, whatever the
# debug switch says; "%%" formats to one "%".
expect_channel(debug "[" "KORVID" "]" "probe 7%")
# The message first, then the complaint about the error file.
expect_channel(blocked "blocked message 42" [[\n Error opening kv_err.log file for writing.]])

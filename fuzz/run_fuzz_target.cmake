# Runs one fuzz target for ctest: -DFUZZER=<exe> -DSEEDS=<seed dir>
# -DWORK=<scratch dir in the build tree> -DSECONDS=<fuzzing time>.
# 1. Replays every committed seed once (file arguments: nothing is written).
# 2. Fuzzes for SECONDS on a fresh copy of the seeds under WORK; crash
#    inputs land in WORK too. The source tree is only read.
foreach(var FUZZER SEEDS WORK SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_fuzz_target.cmake needs -D${var}=...")
  endif()
endforeach()

file(GLOB seeds LIST_DIRECTORIES false "${SEEDS}/*")
if(NOT seeds)
  message(FATAL_ERROR "no seeds in ${SEEDS}")
endif()
execute_process(COMMAND ${FUZZER} ${seeds} RESULT_VARIABLE replay)
if(NOT replay EQUAL 0)
  message(FATAL_ERROR "replaying the seed corpus failed (${replay})")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
execute_process(COMMAND ${FUZZER} -max_total_time=${SECONDS} -seed=1 -print_final_stats=1
                        -artifact_prefix=${WORK}/ "${WORK}/corpus"
                RESULT_VARIABLE fuzz)
if(NOT fuzz EQUAL 0)
  message(FATAL_ERROR "fuzzing found a failure (${fuzz}); the input is in ${WORK}")
endif()

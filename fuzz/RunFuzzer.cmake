# Runs one fuzz target: cmake -DFUZZER=FILE -DNAME=NAME -DMAX_LEN=N -DSEEDS=DIR -DWORK=DIR
# -DFINDINGS=DIR -P RunFuzzer.cmake. For SKYPOP_FUZZ_SECONDS seconds (20 unless the environment
# says otherwise); new inputs go to WORK, so a later run starts where this one ended, and the
# committed seeds stay as they are. Fails, naming the input kept, when the target finds anything:
# a crash, a sanitizer's report, a broken property, a leak, or one input that takes over 10 s.
set(seconds 20)
if(DEFINED ENV{SKYPOP_FUZZ_SECONDS})
  set(seconds $ENV{SKYPOP_FUZZ_SECONDS})
endif()
file(MAKE_DIRECTORY ${WORK} ${FINDINGS})
# -close_fd_mask=1: the unpacker prints entry names, which would only fill the test's output.
execute_process(COMMAND ${FUZZER} -max_total_time=${seconds} -max_len=${MAX_LEN} -timeout=10 -close_fd_mask=1
                        -print_final_stats=1 -artifact_prefix=${FINDINGS}/${NAME}- ${WORK} ${SEEDS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME}: the fuzz target found a fault (status ${status}); the input is kept in "
                      "${FINDINGS}/${NAME}-*, and '${FUZZER} FILE' runs it again")
endif()

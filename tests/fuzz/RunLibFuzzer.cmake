# Runs the libFuzzer picture fuzzer for a bounded short time over a fresh copy
# of the seed corpus.  cmake -DFUZZER=<program> -DCORPUS=<seed folder>
# -DWORK=<work folder> -P RunLibFuzzer.cmake
# A fixed seed, a run count, a total time and memory limits keep it short and
# repeatable. A crash fails the run; its input is left in WORK/artifacts and
# printed in hex, ready to be added to the seed corpus.
# A longer search by hand, from the build folder (the corpus folder grows):
#   mkdir -p /tmp/pf && cp <source folder>/tests/fuzz/corpus/* /tmp/pf/ &&
#   QT_QPA_PLATFORM=offscreen tests-bin/fuzz_pictures -jobs=4 -workers=4 -max_total_time=600 -rss_limit_mb=2048 /tmp/pf
foreach(var FUZZER CORPUS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunLibFuzzer.cmake: ${var} not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts ${WORK}/tmp)
file(GLOB seeds ${CORPUS}/*)
file(COPY ${seeds} DESTINATION ${WORK}/corpus)
# The entry's own temporary files go inside the work folder too.
set(ENV{TMPDIR} ${WORK}/tmp)

execute_process(
  COMMAND ${FUZZER}
          -seed=1
          -runs=200000
          -max_total_time=25
          -max_len=16384
          -timeout=60
          -rss_limit_mb=2048
          -print_final_stats=1
          -artifact_prefix=${WORK}/artifacts/
          ${WORK}/corpus
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE result)

if(NOT result EQUAL 0)
  file(GLOB artifacts ${WORK}/artifacts/*)
  foreach(artifact ${artifacts})
    file(READ ${artifact} bytes HEX)
    string(LENGTH "${bytes}" hex_length)
    if(hex_length GREATER 4096)
      string(SUBSTRING "${bytes}" 0 4096 bytes)
      string(APPEND bytes "...")
    endif()
    message("Crash input ${artifact}:\n${bytes}")
  endforeach()
  message(FATAL_ERROR "fuzz_pictures failed (${result}); add the crash input to tests/fuzz/corpus/ once fixed")
endif()

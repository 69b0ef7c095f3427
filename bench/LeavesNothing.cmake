# Runs a benchmark program briefly with a temporary folder of its own and fails when the run left
# anything there, or a process that still uses it:
#   cmake -DPROGRAM=<bench> -DFILTER=<benchmarks> -DFOLDER=<scratch folder> -P LeavesNothing.cmake
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER}/tmp ${FOLDER}/runtime)
file(CHMOD ${FOLDER}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${FOLDER}/tmp XDG_RUNTIME_DIR=${FOLDER}/runtime ${PROGRAM}
          --benchmark_filter=${FILTER} --benchmark_min_time=0.01
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${result})")
endif()
execute_process(COMMAND ps -eo pid,args OUTPUT_VARIABLE processes)
string(REGEX MATCHALL "[^\n]*${FOLDER}/tmp[^\n]*" still "${processes}")
list(FILTER still EXCLUDE REGEX "LeavesNothing|ps -eo")
file(GLOB left RELATIVE ${FOLDER}/tmp ${FOLDER}/tmp/*)
file(REMOVE_RECURSE ${FOLDER})
if(still)
  message(FATAL_ERROR "still running after the run: ${still}")
endif()
if(left)
  message(FATAL_ERROR "left in the temporary folder: ${left}")
endif()

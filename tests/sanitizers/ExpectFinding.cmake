# Runs a test program that must end red because a program it starts has a finding:
#   cmake -DPROGRAM=<test> [-DFILTER=<gtest filter>] -DEXPECT=<regex> [-DREPORTS=<count>] -P ExpectFinding.cmake
# Passes only when the test program fails and its output names the finding (EXPECT), with at least
# REPORTS reports of the programs it started.
set(arguments)
if(FILTER)
  list(APPEND arguments --gtest_filter=${FILTER})
endif()
execute_process(COMMAND ${PROGRAM} ${arguments} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} passed although a program it started had a finding")
endif()
if(NOT output MATCHES "${EXPECT}")
  message(FATAL_ERROR "${PROGRAM} failed (${result}), but its output does not show the finding (${EXPECT})")
endif()
if(REPORTS)
  string(REGEX MATCHALL "A program this test started reported" reports "${output}")
  list(LENGTH reports count)
  if(count LESS REPORTS)
    message(FATAL_ERROR "${PROGRAM}: ${count} programs it started reported, not at least ${REPORTS}")
  endif()
endif()

# Run after a test program is linked: lists its test suites and writes one CTest
# entry per suite (--gtest_filter=<suite>.*). A process per suite rather than per
# test case: the sanitized programs spend most of a short test's time starting
# and ending, while a failing case still names itself in the suite's output.
#   cmake -DEXE=<program> -DPREFIX=<name prefix> -DLABEL=<label> -DOUT=<file> -P discover_suites.cmake
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # Suites start at the first column and end with a dot; test cases are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([=[${PREFIX}${suite}]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${PREFIX}${suite}]=] PROPERTIES LABELS ${LABEL})\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${script}")

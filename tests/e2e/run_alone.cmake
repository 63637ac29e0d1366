# The tests that start many processes at once (logins, runs sharing one
# answer file) load every core for a few seconds: beside them, the sound
# tests that set the screen against the tune as heard would measure that
# load instead of the program. Read by ctest after the discovered tests.
foreach(test IN LISTS tvg_e2e_tests_TESTS)
  if(test MATCHES "^Serving\\.(EightApplicants|SixtyFourApplicants)" OR test MATCHES "^SharedAnswerFile\\.RunsAtOnce")
    set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()

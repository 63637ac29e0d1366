# Read by ctest after the sound suite's discovered tests: those timed against
# a private sound server run alone.
foreach(test IN LISTS tvg_sound_tests_TESTS)
  if(test MATCHES "^(SoundServer|FrozenServer)\\.")
    set_tests_properties(${test} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()

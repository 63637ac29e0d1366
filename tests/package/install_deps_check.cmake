# Every package name that scripts/install-deps installs, of every set, is
# known to this machine's package lists and can be installed (apt-get's dry
# run): a name that a Debian release drops or renames fails here, loudly.
#
#   cmake -DSOURCE=<source dir> -P install_deps_check.cmake
execute_process(COMMAND ${SOURCE}/scripts/install-deps --list run deb check test
                RESULT_VARIABLE result OUTPUT_VARIABLE listed)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "scripts/install-deps --list: ${result}")
endif()
string(REGEX REPLACE "\n$" "" listed "${listed}")
string(REPLACE "\n" ";" names "${listed}")
execute_process(COMMAND apt-get --simulate --quiet install ${names}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "apt-get cannot install what scripts/install-deps names:\n${errors}")
endif()
string(REPLACE ";" " " shown "${names}")
message(STATUS "all resolve: ${shown}")

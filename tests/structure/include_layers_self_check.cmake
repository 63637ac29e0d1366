# The layer check against a planted tree: it must pass a downward include and
# fail an upward one, naming the file and both folders.
#
#   cmake -DCHECK=<include_layers.cmake> -DSCRATCH=<dir> -P include_layers_self_check.cmake
file(REMOVE_RECURSE "${SCRATCH}")
file(WRITE "${SCRATCH}/base/errors.hpp" "#include <string>\n")
file(WRITE "${SCRATCH}/app/flow.cpp" "#include \"app/flow.hpp\"\n#include \"base/errors.hpp\"\n")
file(WRITE "${SCRATCH}/main.cpp" "#include \"platform/terminal/terminal.hpp\"\n")

function(run_check expect_ok needle)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${SCRATCH} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "the check refused a downward tree:\n${err}")
  endif()
  if(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "the check passed ${needle}:\n${out}")
  endif()
  if(NOT expect_ok)
    string(FIND "${err}" "${needle}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the check failed without naming ${needle}:\n${err}")
    endif()
  endif()
endfunction()

run_check(TRUE "")
# Up one layer, with the spacing an include may have.
file(WRITE "${SCRATCH}/console/keys.hpp" "  #  include \"tune/music_reader.hpp\" // the tune\n")
run_check(FALSE "console/keys.hpp: includes \"tune/music_reader.hpp\": tune/ sits above console/")
file(REMOVE "${SCRATCH}/console/keys.hpp")
# export sits above app: app may not include it.
file(WRITE "${SCRATCH}/app/texts.hpp" "#include \"export/export.hpp\"\n")
run_check(FALSE "app/texts.hpp: includes \"export/export.hpp\": export/ sits above app/")
file(REMOVE "${SCRATCH}/app/texts.hpp")
# The host's rooms: one may stand on the host room, not beside another.
file(WRITE "${SCRATCH}/platform/sound/tone.cpp" "#include \"platform/host/signals.hpp\"\n")
run_check(TRUE "")
file(WRITE "${SCRATCH}/platform/sound/tone.cpp" "#include \"platform/terminal/keyboard.hpp\"\n")
run_check(FALSE "platform/sound/tone.cpp: includes \"platform/terminal/keyboard.hpp\": platform/terminal/ is a room beside platform/sound/")
file(WRITE "${SCRATCH}/platform/host/signals.cpp" "#include \"platform/files/lock_wait.hpp\"\n")
run_check(FALSE "platform/host/signals.cpp: includes \"platform/files/lock_wait.hpp\": platform/files/ sits above platform/host/")
file(REMOVE_RECURSE "${SCRATCH}/platform")
# A new folder has to be placed in the order first.
file(WRITE "${SCRATCH}/sound/mixer.cpp" "#include \"base/errors.hpp\"\n")
run_check(FALSE "folder sound/ has no place")
file(REMOVE_RECURSE "${SCRATCH}")

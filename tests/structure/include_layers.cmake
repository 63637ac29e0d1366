# The folders of src/ are layers, from the bottom up: base, console, tune,
# files, runtime, app, export, then the host's rooms: platform/host, and on
# it platform/terminal, platform/sound and platform/files side by side (the
# README's code map). A file may include its own folder and those below it,
# but not a room beside its own; main.cpp, above them all, may include
# anything. Fails naming every include that reaches up or sideways, and
# every folder the order does not place.
#
#   cmake -DSOURCE=<dir holding the layer folders> -P include_layers.cmake
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "include_layers: SOURCE=${SOURCE} is not a directory")
endif()
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
# Rooms on one level are joined by commas.
set(layers base console tune files runtime app export platform/host
           "platform/terminal,platform/sound,platform/files")
set(placed "")
set(level 0)
foreach(entry IN LISTS layers)
  string(REPLACE "," ";" rooms "${entry}")
  foreach(room IN LISTS rooms)
    list(APPEND placed "${room}")
    set("level_of_${room}" ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

# The folder a path under SOURCE belongs to: its first component, or its
# first two under platform/. Empty for a file at the top.
function(folder_of path out)
  set(folder "")
  if(path MATCHES "^platform/[^/]+/")
    string(REGEX REPLACE "^(platform/[^/]+)/.*" "\\1" folder "${path}")
  elseif(path MATCHES "/")
    string(REGEX REPLACE "/.*" "" folder "${path}")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*.cpp" "${SOURCE}/*.hpp" "${SOURCE}/*.h")
list(SORT files)
set(faults "")
set(checked 0)
foreach(file IN LISTS files)
  if(NOT file MATCHES "/")
    continue()  # main.cpp and any other file at the top
  endif()
  folder_of("${file}" folder)
  if(NOT DEFINED "level_of_${folder}")
    list(APPEND faults "${file}: folder ${folder}/ has no place in the layer order")
    continue()
  endif()
  file(STRINGS "${SOURCE}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    math(EXPR checked "${checked} + 1")
    if(NOT included MATCHES "/")
      continue()  # a file of the same folder, found beside the includer
    endif()
    folder_of("${included}" target)
    if(NOT DEFINED "level_of_${target}")
      list(APPEND faults "${file}: includes \"${included}\", outside the layer folders")
    elseif(level_of_${target} GREATER level_of_${folder})
      list(APPEND faults "${file}: includes \"${included}\": ${target}/ sits above ${folder}/")
    elseif(level_of_${target} EQUAL level_of_${folder} AND NOT target STREQUAL folder)
      list(APPEND faults "${file}: includes \"${included}\": ${target}/ is a room beside ${folder}/")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " report)
  message(FATAL_ERROR "include_layers: includes that reach up the layers:\n  ${report}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "include_layers: no #include \"...\" found under ${SOURCE}")
endif()
message(STATUS "include_layers: ${checked} includes in ${SOURCE}, each reaching only down")

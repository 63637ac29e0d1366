# The folders of src/ are layers, from the bottom up: base, console, tune,
# files, runtime, app, export, platform (the README's code map). A file may
# include its own folder and those below it; main.cpp, above them all, may
# include anything. Fails naming every include that reaches up, and every
# folder the order does not place.
#
#   cmake -DSOURCE=<dir holding the layer folders> -P include_layers.cmake
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "include_layers: SOURCE=${SOURCE} is not a directory")
endif()
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
set(layers base console tune files runtime app export platform)

file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*.cpp" "${SOURCE}/*.hpp" "${SOURCE}/*.h")
list(SORT files)
set(faults "")
set(checked 0)
foreach(file IN LISTS files)
  if(NOT file MATCHES "/")
    continue()  # main.cpp and any other file at the top
  endif()
  string(REGEX REPLACE "/.*" "" folder "${file}")
  list(FIND layers "${folder}" level)
  if(level EQUAL -1)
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
    string(REGEX REPLACE "/.*" "" target "${included}")
    list(FIND layers "${target}" target_level)
    if(target_level EQUAL -1)
      list(APPEND faults "${file}: includes \"${included}\", outside the layer folders")
    elseif(target_level GREATER level)
      list(APPEND faults "${file}: includes \"${included}\": ${target}/ sits above ${folder}/")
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

# Builds the Debian package from this build with CPack, unpacks it into a
# scratch folder and checks it as a user's system would get it: exactly the
# program (stripped, runnable), its compressed manual page (clean under
# mandoc's lint), the copyright file and the compressed changelog whose
# latest entry is this version; the dependencies that dpkg-shlibdeps found;
# and no lintian error or warning.
#
#   cmake -DBUILD=<build dir> -DSCRATCH=<dir> -DVERSION=<project version> -P package_check.cmake
# check(<what went wrong> <condition>...): fails with the message unless the
# condition (the arguments after the first) holds.
function(check problem)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${problem}")
  endif()
endfunction()

# Runs a command; fails with its output unless it exits 0. OUT gets stdout.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    string(REPLACE ";" " " shown "${ARGN}")
    message(FATAL_ERROR "${shown}: ${result}\n${output}${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
run(ignored ${CMAKE_CPACK_COMMAND} -G DEB -B ${SCRATCH} --config ${BUILD}/CPackConfig.cmake)
file(GLOB debs ${SCRATCH}/*.deb)
list(LENGTH debs count)
check("expected one package in ${SCRATCH}, found ${count}" count EQUAL 1)
set(deb ${debs})
get_filename_component(name ${deb} NAME)
check("package file named ${name}" name MATCHES "^tvg_${VERSION}_[a-z0-9]+\\.deb$")

# The control fields.
run(control dpkg-deb --field ${deb} Package Version Section Priority Maintainer Depends Description)
foreach(field "Package: tvg" "Version: ${VERSION}" "Section: misc" "Priority: optional")
  string(FIND "${control}" "${field}\n" at)
  check("no '${field}' in the control fields:\n${control}" NOT at EQUAL -1)
endforeach()
check("no maintainer with an address:\n${control}" control MATCHES "Maintainer: [^\n]+ <[^@>]+@[^>]+>")
check("the package names no ALSA dependency:\n${control}" control MATCHES "Depends: [^\n]*libasound2[^\n]*\n")
check("dpkg-shlibdeps found no versioned libc6:\n${control}" control MATCHES "Depends: [^\n]*libc6 \\(>= [^\n]*\n")
check("no extended description:\n${control}" control MATCHES "Description: [^\n]+\n [^\n]+")

# Exactly these files, and nothing else.
set(root ${SCRATCH}/root)
run(ignored dpkg-deb -x ${deb} ${root})
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
list(SORT files)
set(expected usr/bin/tvg usr/share/doc/tvg/changelog.gz usr/share/doc/tvg/copyright usr/share/man/man1/tvg.1.gz)
check("the package holds: ${files}" files STREQUAL expected)

run(kind file -b ${root}/usr/bin/tvg)
check("usr/bin/tvg is not a stripped program: ${kind}" kind MATCHES "ELF .*, stripped")
run(version ${root}/usr/bin/tvg --version)
check("the unpacked tvg --version printed: ${version}" version MATCHES "^tvg ${VERSION}\n")

run(page gzip -dc ${root}/usr/share/man/man1/tvg.1.gz)
file(READ ${BUILD}/tvg.1 built_page)
check("the packaged manual page differs from the build's" page STREQUAL built_page)
check("the manual page does not name version ${VERSION}" page MATCHES "\\.TH TVG 1 [0-9-]+ \"tvg ${VERSION}\"")
execute_process(COMMAND mandoc -Tlint ${root}/usr/share/man/man1/tvg.1.gz
                RESULT_VARIABLE result OUTPUT_VARIABLE lint ERROR_VARIABLE lint)
string(LENGTH "${lint}" lint_length)
check("mandoc -Tlint: ${result}\n${lint}" result EQUAL 0 AND lint_length EQUAL 0)

file(READ ${root}/usr/share/doc/tvg/copyright copyright)
check("the copyright file is not in the machine-readable format"
      copyright MATCHES "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
check("the copyright file does not name the MIT License" copyright MATCHES "MIT License")
run(changelog gzip -dc ${root}/usr/share/doc/tvg/changelog.gz)
check("the changelog's latest entry is not version ${VERSION}" changelog MATCHES "^tvg \\(${VERSION}\\) ")

# lintian: the checks Debian's archive runs; any error or warning fails.
execute_process(COMMAND lintian --fail-on error,warning --display-level ">=warning" ${deb}
                RESULT_VARIABLE result OUTPUT_VARIABLE tags ERROR_VARIABLE errors)
check("lintian: ${result}\n${tags}${errors}" result EQUAL 0)
message(STATUS "${name}: ${control}")

# Installs Kestrin into a scratch prefix and checks what a desktop needs to open unit data files
# in it: the desktop entry, the file type of *.zvk, the icon, and a Kestrin command that starts
# the installed program with the game data beside it.
# Arguments: BUILD_DIR, WORK_DIR, OBSERVER_PLUGINS (the start-up tests' Qt plugin folder).
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Failed (${result}): ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect_match text pattern what)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no match for ${pattern} in:\n${text}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
foreach(component Zvk Kestrin)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --component ${component} --prefix ${prefix})
endforeach()

set(entry ${prefix}/share/applications/kestrin.desktop)
set(types ${prefix}/share/mime/packages/kestrin.xml)
foreach(file ${entry} ${types} ${prefix}/share/icons/hicolor/scalable/apps/kestrin.svg
    ${prefix}/bin/Kestrin ${prefix}/libexec/kestrin/Data/Data.ini)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()

# The entry starts the Kestrin command with the file, for the type that *.zvk files have.
file(READ ${entry} desktop)
expect_match("${desktop}" "\nExec=Kestrin %f\n" "desktop entry")
expect_match("${desktop}" "\nMimeType=application/x-warcraft3-unit-data;\n" "desktop entry")
expect_match("${desktop}" "\nIcon=kestrin\n" "desktop entry")
find_program(VALIDATE desktop-file-validate REQUIRED)
run(${VALIDATE} ${entry})
find_program(UPDATE_MIME update-mime-database REQUIRED)
run(${UPDATE_MIME} ${prefix}/share/mime)
file(READ ${prefix}/share/mime/globs2 globs)
expect_match("${globs}" "application/x-warcraft3-unit-data:\\*\\.zvk" "file types")

# The command runs the installed program, which finds its library and its game data.
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
run(${prefix}/bin/Kestrin --version)
expect_match("${output}" "Kestrin 2\\.00 \\(Aug 26 2002\\)" "--version")
set(ENV{QT_PLUGIN_PATH} ${OBSERVER_PLUGINS})
set(ENV{QT_QPA_GENERIC_PLUGINS} kestrinstartupobserver)
run(${prefix}/bin/Kestrin)
expect_match("${output}" "startup-observer: main window \"Warcraft III Unit Editor" "start")
if(output MATCHES "startup-observer: message box")
  message(FATAL_ERROR "the installed program showed a message:\n${output}")
endif()

# cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<source>
#       -DWORK_DIR=<scratch folder> -P layers.cmake
#
# The two layers as the build keeps them, each way:
#
# - no source of the game (src/app, src/scene, src/game, src/settings) is
#   compiled with a Qt include folder; with the game's own flags <QWidget>
#   and every header of the forms layer's src/platform/qt/ are not found,
#   and every public header of the forms layer
#   (src/platform/include/platform/*.h) builds;
# - with the forms layer's own flags, no header of the game is found.
#
# Each refusal has its counterpart that must build, with the other layer's
# flags, so that a probe cannot pass for a reason of its own (a broken
# command line, a header that does not build anywhere).
cmake_minimum_required(VERSION 3.25)
file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(game_files 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  if(file MATCHES "/src/game/ship.cpp$")
    set(game_command "${command}")
    set(game_source "${file}")
  elseif(file MATCHES "/src/platform/form.cpp$")
    set(forms_command "${command}")
    set(forms_source "${file}")
  endif()
  if(NOT file MATCHES "/src/(app|scene|game|settings)/")
    continue()
  endif()
  math(EXPR game_files "${game_files} + 1")
  if(command MATCHES "[-]I[^ ]*[Qq]t6|-isystem [^ ]*[Qq]t6")
    message(SEND_ERROR "${file} is compiled with a Qt include folder: ${command}")
  endif()
endforeach()
if(game_files LESS 8)
  message(FATAL_ERROR "only ${game_files} sources of the game in ${COMPILE_COMMANDS}")
endif()
message(STATUS "${game_files} sources of the game, none with a Qt include folder")
if(NOT game_command OR NOT forms_command)
  message(FATAL_ERROR "no compile command for src/game/ship.cpp or src/platform/form.cpp")
endif()

# compile(<layer> <name> <text> <result variable> <output variable>): the
# text, as a source of its own, checked with the compile command of the
# layer's probe source (game: ship.cpp, forms: form.cpp).
file(MAKE_DIRECTORY "${WORK_DIR}")
function(compile layer name text result output)
  set(source "${WORK_DIR}/${name}.cpp")
  file(WRITE "${source}" "${text}int main() { return 0; }\n")
  string(REPLACE "${${layer}_source}" "${source}" command "${${layer}_command}")
  string(REGEX REPLACE " -o [^ ]+" " -fsyntax-only" command "${command}")
  string(REGEX REPLACE " -MD -MT [^ ]+ -MF [^ ]+" "" command "${command}")
  separate_arguments(argv UNIX_COMMAND "${command}")
  execute_process(COMMAND ${argv} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# refused(<layer> <include>): the include is not found with the layer's flags.
function(refused layer include)
  string(MAKE_C_IDENTIFIER "${layer}_${include}" name)
  compile(${layer} ${name} "#include ${include}\n" rc out)
  if(rc EQUAL 0)
    message(SEND_ERROR "${layer} code that includes ${include} was compiled")
  elseif(NOT out MATCHES "No such file or directory")
    message(SEND_ERROR "${layer} code that includes ${include} failed, but not for want of the file:\n${out}")
  endif()
endfunction()

# builds(<layer> <what> <includes...>): one source holding all the includes
# builds with the layer's flags.
function(builds layer what)
  set(text "")
  foreach(include IN LISTS ARGN)
    string(APPEND text "#include ${include}\n")
  endforeach()
  string(MAKE_C_IDENTIFIER "${layer}_${what}" name)
  compile(${layer} ${name} "${text}" rc out)
  if(NOT rc EQUAL 0)
    message(SEND_ERROR "${what} do not build with the ${layer} layer's flags:\n${out}")
  endif()
endfunction()

# The game: Qt and the forms layer's Qt-facing headers are out of its reach,
# under either spelling a source could try; the public headers build.
refused(game "<QWidget>")
file(GLOB qt_headers RELATIVE "${SOURCE_DIR}/src/platform" "${SOURCE_DIR}/src/platform/qt/*.h")
list(LENGTH qt_headers qt_count)
if(qt_count LESS 5)
  message(FATAL_ERROR "only ${qt_count} headers in src/platform/qt/")
endif()
set(qt_includes "")
foreach(header IN LISTS qt_headers)
  refused(game "\"${header}\"")
  refused(game "\"platform/${header}\"")
  list(APPEND qt_includes "\"${header}\"")
endforeach()
builds(forms "the forms layer's Qt-facing headers" ${qt_includes})
message(STATUS "game code reaches none of the ${qt_count} headers of src/platform/qt/, nor <QWidget>")

file(GLOB public_headers RELATIVE "${SOURCE_DIR}/src/platform/include" "${SOURCE_DIR}/src/platform/include/platform/*.h")
set(public_includes "")
foreach(header IN LISTS public_headers)
  list(APPEND public_includes "\"${header}\"")
endforeach()
builds(game "the forms layer's public headers" ${public_includes})
message(STATUS "the forms layer's public headers build without Qt")

# The forms layer: no header of the game is within its reach.
file(GLOB game_headers RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/app/*.h" "${SOURCE_DIR}/src/game/*.h"
     "${SOURCE_DIR}/src/scene/*.h" "${SOURCE_DIR}/src/settings/*.h")
list(LENGTH game_headers game_count)
if(game_count LESS 5)
  message(FATAL_ERROR "only ${game_count} headers of the game")
endif()
set(game_includes "")
foreach(header IN LISTS game_headers)
  refused(forms "\"${header}\"")
  list(APPEND game_includes "\"${header}\"")
endforeach()
builds(game "the game's headers" ${game_includes})
message(STATUS "forms layer code reaches none of the ${game_count} headers of the game")

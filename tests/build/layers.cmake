# cmake -DCOMPILE_COMMANDS=<build>/compile_commands.json -DSOURCE_DIR=<source>
#       -DWORK_DIR=<scratch folder> -P layers.cmake
#
# The game's layers as the build holds them: no source of the game (src/app,
# src/scene, src/game, src/settings) is compiled with a Qt include folder;
# with the flags the game is compiled with, an #include of Qt (or of the
# forms layer's Qt-facing headers, src/platform/qt/) does not build, and
# every public header of the forms layer (src/platform/*.h) does.
cmake_minimum_required(VERSION 3.25)
file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(game_files 0)
set(probe_command "")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(NOT file MATCHES "/src/(app|scene|game|settings)/")
    continue()
  endif()
  math(EXPR game_files "${game_files} + 1")
  string(JSON command GET "${commands}" ${i} command)
  if(command MATCHES "[-]I[^ ]*[Qq]t6|-isystem [^ ]*[Qq]t6")
    message(SEND_ERROR "${file} is compiled with a Qt include folder: ${command}")
  endif()
  if(file MATCHES "/src/game/ship.cpp$")
    set(probe_command "${command}")
    set(probe_source "${file}")
  endif()
endforeach()
if(game_files LESS 8)
  message(FATAL_ERROR "only ${game_files} sources of the game in ${COMPILE_COMMANDS}")
endif()
message(STATUS "${game_files} sources of the game, none with a Qt include folder")
if(NOT probe_command)
  message(FATAL_ERROR "no compile command for src/game/ship.cpp")
endif()

# compile(<source> <result variable> <output variable>): the game's own
# command for ship.cpp, on another source.
file(MAKE_DIRECTORY "${WORK_DIR}")
function(compile source result output)
  string(REPLACE "${probe_source}" "${source}" command "${probe_command}")
  string(REGEX REPLACE " -o [^ ]+" " -o ${WORK_DIR}/probe.o" command "${command}")
  string(REGEX REPLACE " -MD -MT [^ ]+ -MF [^ ]+" "" command "${command}")
  separate_arguments(argv UNIX_COMMAND "${command}")
  execute_process(COMMAND ${argv} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

# Qt refused.
file(WRITE "${WORK_DIR}/includes_qt.cpp" "#include <QWidget>\nint main() { return 0; }\n")
compile("${WORK_DIR}/includes_qt.cpp" rc out)
if(rc EQUAL 0)
  message(SEND_ERROR "game code that includes <QWidget> was compiled")
elseif(NOT out MATCHES "QWidget")
  message(SEND_ERROR "the probe failed for another reason than Qt:\n${out}")
else()
  message(STATUS "game code that includes <QWidget> does not compile")
endif()

# The forms layer's own Qt-facing headers are out of the game's reach too.
file(WRITE "${WORK_DIR}/includes_qt_bridge.cpp" "#include \"platform/qt/qt_bridge.h\"\nint main() { return 0; }\n")
compile("${WORK_DIR}/includes_qt_bridge.cpp" rc out)
if(rc EQUAL 0)
  message(SEND_ERROR "game code that includes platform/qt/qt_bridge.h was compiled")
else()
  message(STATUS "game code that includes the forms layer's Qt-facing headers does not compile")
endif()

# Every public header of the forms layer (src/platform/*.h; its own
# Qt-facing ones are in src/platform/qt/) builds there.
file(GLOB headers RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/platform/*.h")
set(includes "")
foreach(header IN LISTS headers)
  string(APPEND includes "#include \"${header}\"\n")
endforeach()
file(WRITE "${WORK_DIR}/includes_platform.cpp" "${includes}int main() { return 0; }\n")
compile("${WORK_DIR}/includes_platform.cpp" rc out)
if(NOT rc EQUAL 0)
  message(SEND_ERROR "the forms layer's public headers do not build without Qt:\n${out}")
else()
  message(STATUS "the forms layer's public headers build without Qt")
endif()

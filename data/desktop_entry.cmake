# Run at install time: writes the menu entry and the manual page for the
# prefix being installed to. Expects TORPEDO_DESKTOP_IN, TORPEDO_DESKTOP_OUT,
# TORPEDO_BINDIR (the command's folder), TORPEDO_DATA_SUBDIR, TORPEDO_ICON,
# TORPEDO_MAN_IN, TORPEDO_MAN_OUT and TORPEDO_VERSION;
# CMAKE_INSTALL_PREFIX is the prefix.

cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE _torpedo_prefix)
cmake_path(ABSOLUTE_PATH TORPEDO_BINDIR BASE_DIRECTORY "${_torpedo_prefix}" NORMALIZE
           OUTPUT_VARIABLE _torpedo_bindir)
cmake_path(ABSOLUTE_PATH TORPEDO_DATA_SUBDIR BASE_DIRECTORY "${_torpedo_prefix}" NORMALIZE
           OUTPUT_VARIABLE _torpedo_datadir)
string(REGEX REPLACE "(.)/$" "\\1" _torpedo_datadir "${_torpedo_datadir}")

# Exec is a command line: a program path with a blank or another reserved
# character goes in double quotes, with " ` $ and \ escaped inside them; a
# per cent sign is doubled. Both Exec and Path are then strings of the entry
# file, where a backslash is written twice.
set(_torpedo_exec "${_torpedo_bindir}/torpedo")
if(_torpedo_exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" _torpedo_exec "${_torpedo_exec}")
  set(_torpedo_exec "\"${_torpedo_exec}\"")
endif()
string(REPLACE "%" "%%" _torpedo_exec "${_torpedo_exec}")
string(REPLACE "\\" "\\\\" TORPEDO_PROGRAM "${_torpedo_exec}")
string(REPLACE "\\" "\\\\" TORPEDO_DATA_PATH "${_torpedo_datadir}")

configure_file("${TORPEDO_DESKTOP_IN}" "${TORPEDO_DESKTOP_OUT}" @ONLY)

# The manual page: the data folder as a quoted roff argument, where a
# backslash is \e, a hyphen \- and a double quote \(dq.
string(REPLACE "\\" "\\e" TORPEDO_MAN_DATA "${_torpedo_datadir}")
string(REPLACE "-" "\\-" TORPEDO_MAN_DATA "${TORPEDO_MAN_DATA}")
string(REPLACE "\"" "\\(dq" TORPEDO_MAN_DATA "${TORPEDO_MAN_DATA}")
configure_file("${TORPEDO_MAN_IN}" "${TORPEDO_MAN_OUT}" @ONLY)

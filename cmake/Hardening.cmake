# The hardening a Debian package gets from dpkg-buildflags (hardening=+all),
# for the project's own builds too, each flag where the compiler and linker
# have it: PIE, stack protector, stack clash protection, control-flow
# protection, FORTIFY, format checks, RELRO and BIND_NOW.
#
# Left out of sanitizer and fuzz builds (their instrumentation and FORTIFY's
# checked functions get in each other's way), and off in the Debian package's
# build, where dpkg-buildflags gives them (debian/rules).
option(TORPEDO_HARDENING "Build with the distribution's hardening flags" ON)
# Whether this build applies them, for the test that checks the program.
set(TORPEDO_HARDENED OFF)

if(TORPEDO_HARDENING AND CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  message(STATUS "Hardening: off in a sanitizer build")
elseif(TORPEDO_HARDENING)
  set(TORPEDO_HARDENED ON)
  include(CheckCXXCompilerFlag)
  include(CheckCXXSourceCompiles)
  include(CheckLinkerFlag)
  include(CheckPIESupported)

  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)

  # -Werror=format-security alone warns that it needs -Wformat.
  set(CMAKE_REQUIRED_FLAGS -Wformat)
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection
               -Wformat -Werror=format-security)
    string(MAKE_C_IDENTIFIER "TORPEDO_CXX_HAS${flag}" has)
    check_cxx_compiler_flag(${flag} ${has})
    if(${has})
      add_compile_options(${flag})
    endif()
  endforeach()

  # FORTIFY needs optimised code (glibc warns without it), and some
  # compilers define it themselves when optimising.
  set(CMAKE_REQUIRED_FLAGS -O2)
  check_cxx_source_compiles("
    #ifdef _FORTIFY_SOURCE
    #error already defined
    #endif
    int main() { return 0; }" TORPEDO_FORTIFY_NOT_PREDEFINED)
  unset(CMAKE_REQUIRED_FLAGS)
  if(TORPEDO_FORTIFY_NOT_PREDEFINED AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  endif()

  foreach(flag -z,relro -z,now)
    string(MAKE_C_IDENTIFIER "TORPEDO_LINKER_HAS${flag}" has)
    check_linker_flag(CXX "LINKER:${flag}" ${has})
    if(${has})
      add_link_options("LINKER:${flag}")
    endif()
  endforeach()
endif()

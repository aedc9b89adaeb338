# shellcheck shell=bash
# hardening_check <program>: hardening-check on a program built with the
# project's (or Debian's) hardening flags, asking for every feature this
# architecture can have:
# - control-flow protection is left out: the C library's start files
#   (Scrt1.o, crti.o) carry no control-flow marks on Debian 12 or 13, so no
#   program linked with them has the marks, whatever it was compiled with
#   (the compiler flags are checked in the debug symbols instead);
# - branch protection, which Debian 13's hardening-check asks for, is
#   arm64's (-mbranch-protection): it is asked for only there.
# Prints hardening-check's report; its status is hardening-check's.
hardening_check() {
  local options=(--nocfprotection) usage
  # Read whole first: hardening-check --help exits 1 on Debian 13.
  usage=$(hardening-check --help 2>&1 || true)
  if [[ $usage == *--nobranchprotection* ]] && [ "$(dpkg --print-architecture)" != arm64 ]; then
    options+=(--nobranchprotection)
  fi
  hardening-check "${options[@]}" "$1"
}

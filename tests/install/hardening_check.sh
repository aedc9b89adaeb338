#!/usr/bin/env bash
# hardening_check.sh <program>: the program carries the distribution's
# hardening (PIE, stack protector, FORTIFY, RELRO, BIND_NOW), as
# hardening-check finds it.
set -uo pipefail
source "$(dirname "$0")/hardening.sh"
hardening_check "${1:?the program}"

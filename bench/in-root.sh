#!/usr/bin/env bash
# Runs a command in this tree copied into another Debian root (say a
# Debian 13 one made with debootstrap, with the project's dependencies
# installed in it), so that the same benchmarks can be taken on another
# release from the same checkout: copies the tree (without build/ and
# .git) to <root>/root/torpedo, then runs the command there in a mount
# and process namespace of its own, with
# /dev, /dev/shm, /proc, /sys and /run of its own; the mounts and every
# process left inside end with the namespace. As root.
#
#   bench/in-root.sh <root> [command...]      (default: make bench)
#
# The root's build/ is kept between runs, so that only what changed is
# built again. The command gets a clean environment but for the scripts'
# own settings: BENCH_*, GAME, TIMEOUT and QT_WAYLAND_DISABLE_WINDOWDECORATION
# (to measure the game with or without Qt's own window frame) are handed
# through.
set -euo pipefail
ROOT=$(cd "${1:?usage: in-root.sh <root> [command...]}" && pwd)
shift
[ $# -gt 0 ] || set -- make bench
HERE=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "in-root.sh: needs root (chroot, mounts)" >&2; exit 2; }
[ -x "$ROOT/bin/bash" ] || { echo "in-root.sh: no bash in $ROOT" >&2; exit 2; }

mkdir -p "$ROOT/root/torpedo"
# The copy mirrors the tree: files gone here go there too, but not its build/.
find "$ROOT/root/torpedo" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
tar -C "$HERE" --exclude=./build --exclude=./.git -cf - . | tar -C "$ROOT/root/torpedo" -xf -

pass=()
while IFS='=' read -r name _; do
  case $name in BENCH_* | GAME | TIMEOUT | QT_WAYLAND_DISABLE_WINDOWDECORATION) pass+=("$name=${!name}") ;; esac
done < <(env)

# The command is handed over as arguments, not pasted into a string.
exec unshare --mount --pid --fork --kill-child -- bash -c '
  R=$1 n=$2; shift 2
  PASS=("${@:1:n}"); shift "$n"
  mount --make-rprivate /
  mount --rbind /dev "$R/dev"
  mount -t tmpfs -o mode=1777 shm "$R/dev/shm"
  mount -t proc proc "$R/proc"
  mount --rbind /sys "$R/sys"
  mount -t tmpfs run "$R/run"
  exec chroot "$R" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    "${PASS[@]}" bash -c "cd /root/torpedo && exec \"\$@\"" bash "$@"
' bash "$ROOT" ${#pass[@]} "${pass[@]}" "$@"

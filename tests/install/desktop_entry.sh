# shellcheck shell=bash
# Reading a menu entry the way a desktop's launcher does. Source it.

# entry_value <file> <key>: the value of <key> in the [Desktop Entry] group,
# with the escapes of a string value (\s \n \t \r \\) resolved; fails when
# the key is missing.
entry_value() {
  local file=$1 key=$2 line group="" raw found=0
  while IFS= read -r line || [ -n "$line" ]; do
    case $line in
      '#'* | '') continue ;;
      '['*']') group=${line#[}; group=${group%]}; continue ;;
    esac
    [ "$group" = "Desktop Entry" ] || continue
    if [[ $line =~ ^${key}[[:space:]]*=[[:space:]]*(.*)$ ]]; then
      raw=${BASH_REMATCH[1]}
      found=1
    fi
  done <"$file"
  [ $found -eq 1 ] || return 1
  local out="" i c
  for ((i = 0; i < ${#raw}; i++)); do
    c=${raw:i:1}
    if [ "$c" = '\' ] && [ $((i + 1)) -lt ${#raw} ]; then
      i=$((i + 1))
      case ${raw:i:1} in
        s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; *) c=${raw:i:1} ;;
      esac
    fi
    out+=$c
  done
  printf '%s' "$out"
}

# entry_exec <file>: splits the entry's Exec into ENTRY_ARGV: blanks separate
# arguments, double quotes group them (with \" \` \$ \\ inside), field codes
# such as %f or %U are dropped (nothing is being opened) and %% is a per cent
# sign.
entry_exec() {
  local exec
  exec=$(entry_value "$1" Exec) || return 1
  ENTRY_ARGV=()
  local arg="" have=0 quoted=0 i c
  for ((i = 0; i < ${#exec}; i++)); do
    c=${exec:i:1}
    if [ $quoted -eq 1 ]; then
      case $c in
        '"') quoted=0 ;;
        '\') i=$((i + 1)); arg+=${exec:i:1} ;;
        '%') i=$((i + 1)); [ "${exec:i:1}" = '%' ] && arg+='%' ;;
        *) arg+=$c ;;
      esac
      continue
    fi
    case $c in
      ' ' | $'\t') [ $have -eq 1 ] && ENTRY_ARGV+=("$arg"); arg=""; have=0 ;;
      '"') quoted=1; have=1 ;;
      '%')
        i=$((i + 1))
        if [ "${exec:i:1}" = '%' ]; then arg+='%'; have=1; fi
        ;;
      *) arg+=$c; have=1 ;;
    esac
  done
  [ $quoted -eq 0 ] || return 1
  [ $have -eq 1 ] && ENTRY_ARGV+=("$arg")
  [ ${#ENTRY_ARGV[@]} -gt 0 ]
}

#!/usr/bin/env bash
# Checks the include rules of src/ and prints every file that breaks one:
#   - only src/app and src/windowing include an app/ header or name main_window;
#   - src/capture includes nothing of src/storage;
#   - src/signal, src/irp and src/formats include nothing of the window's
#     state (the button table, an app/ header) or of src/windowing.
# --pending FOLDER (repeatable) still prints FOLDER's breaches but lets them
# pass, for a folder whose move to the rules is under way. --root DIR checks
# the src/ of DIR instead of this tree's.
# Exit status: 0 when every breach is pending, 1 otherwise.
set -uo pipefail
root="$(dirname "$0")/.."
pending=()
while [ $# -gt 0 ]; do
  case "$1" in
    --pending) pending+=("${2%/}"); shift 2 ;;
    --root) root="$2"; shift 2 ;;
    *) echo "usage: $0 [--root DIR] [--pending FOLDER]..." >&2; exit 2 ;;
  esac
done
cd "$root" || exit 2

failed=0
breach() {  # file, rule
  local file="$1" rule="$2" state="broken"
  for folder in "${pending[@]+"${pending[@]}"}"; do
    case "$file" in "$folder"/*) state="pending" ;; esac
  done
  echo "$state: $file: $rule"
  [ "$state" = broken ] && failed=1
}

sources() {  # the C++ files under the folders given
  find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort
}

for file in $(sources src); do
  case "$file" in src/app/* | src/windowing/*) continue ;; esac
  grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*"app/' "$file" && breach "$file" "includes an app/ header"
  grep -qw 'main_window' "$file" && breach "$file" "names main_window"
done

for file in $(sources src/capture); do
  grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*"storage/' "$file" && breach "$file" "includes src/storage"
done

for file in $(sources src/signal src/irp src/formats); do
  grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*"\(windowing\|app\)/' "$file" &&
    breach "$file" "includes the window layer"
  grep -q '^[[:space:]]*#[[:space:]]*include[[:space:]]*"model/\(button_table\|button_list\)\.h"' "$file" &&
    breach "$file" "includes the window's button table"
done

exit "$failed"

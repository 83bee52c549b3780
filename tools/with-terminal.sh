#!/usr/bin/env bash
# Runs a command with a terminal as its standard input, its output left where the caller's goes.
#   tools/with-terminal.sh wine program.exe ARGS...
# A Windows program under Wine gets a console only from a terminal: Wine's console host then
# runs on it, and kernel32's console functions work as on Windows. The output stays off the
# terminal so the caller reads it plain, and the command's exit status is passed on.
# The terminal's input is a pipe that stays open and silent while the command runs: at the end
# of its input the terminal would type an end-of-file key into the console.
set -euo pipefail
quiet=$(mktemp -u)
mkfifo "$quiet"
trap 'rm -f "$quiet"' EXIT
exec 4<>"$quiet"
script -qec "$(printf '%q ' "$@") >&3 2>&3 4>&-" /dev/null 3>&1 <&4

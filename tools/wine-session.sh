#!/bin/sh
# Runs a command (the Windows test run) with one Wine server kept up for all of it.
#   BUILD_WINDOWS=build-windows tools/wine-session.sh ctest ...
# Left to itself, the server of the prefix stops when its last program ends and the next program
# starts a new one; programs that start while it is stopping hang under Wine 8, which parallel
# test runs hit within a few hundred starts.
set -u
export WINEPREFIX="$(cd "${BUILD_WINDOWS:-build-windows}" && pwd)/deps/wineprefix"
wineserver -p
# The prefix's own services start once, here, not inside the first test.
WINEDEBUG=-all wine cmd /c exit 0 >/dev/null 2>&1
"$@"
rc=$?
wineserver -k
exit $rc

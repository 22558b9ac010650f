#!/usr/bin/env bash
# Runs inside the 32-bit test guest (guest-run.sh), from the project root: the whole win32 suite
# under 32-bit Wine, then the agreement check. The win32 build (CROSS_RUN_TESTS=ON) and the
# release build must be there; the host builds them.
set -u
# The image's ready prefix (guest-image.sh made it; -snapshot keeps it as made).
export WINEPREFIX=/root/wine32 WINEDEBUG=-all
# One wineserver for the whole run, its background processes (services.exe and the like)
# started first with their output going nowhere: started by the first test instead, they would
# inherit its output pipe and CTest would wait for them until the test's timeout. Without it,
# every test would pay a wineserver start.
/usr/lib/wine/wineserver32 -p && /usr/lib/wine/wine wineboot >/dev/null 2>&1 </dev/null
ctest --preset win32 && scripts/win32/agreement.sh win32
status=$?
/usr/lib/wine/wineserver32 -k
exit $status

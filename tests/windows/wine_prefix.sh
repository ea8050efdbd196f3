#!/usr/bin/env bash
# Sets up the wine prefix in WINEPREFIX for the Windows tests (the test command runs it as its wine
# server starts; by hand, once per prefix). Wine's X11 driver hands a program's windows to the
# window manager by default and, when one is hidden or destroyed, waits up to two seconds for the
# manager to withdraw it; the tests' X server has no window manager, so every window cost two
# seconds at its end. Unmanaged, wine places and frames the windows itself. The two programs whose
# window's picture a test reads keep managed windows: the cartridge's logo test compares the
# picture with the in-process runs' golden, and an unmanaged X window carries wine's frame around
# the client area; the menu test's Escape was often seen only at a second press.
set -euo pipefail
wine=${WINE:-/usr/lib/wine/wine64}
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
for program in zento64_cartridge.exe zento64_synthetic_rom.exe; do
  "$wine" reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" /v Managed /d Y /f >/dev/null
done

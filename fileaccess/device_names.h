// Windows maps some file names to devices in every folder: "com1.txt" opens a serial port,
// whose next read can wait forever, and "nul.txt" reads as empty. Both readers refuse such
// names on every build, so that one name means the same everywhere.
#ifndef DUNMORAL_DEVICE_NAMES_H
#define DUNMORAL_DEVICE_NAMES_H

#include <string_view>

namespace dunmoral {

// True when the path's last component (after its last '/' or '\', or a drive's "X:") is CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9, LPT1 to LPT9, or COM or LPT with a superscript
// digit 1, 2 or 3: in any letter case, with or without an extension, with trailing dots or
// spaces.
bool namesWindowsDevice(std::u16string_view path);

}  // namespace dunmoral

#endif

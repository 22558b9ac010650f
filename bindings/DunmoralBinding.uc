/**
 * Dunmoral.dll, file and document access, for UnrealScript. Copy the 32-bit Dunmoral.dll into
 * Binaries\Win32\UserCode; DLLBind finds it there by name when this class is loaded.
 *
 * The library keeps its open files at module level, one set per game process, shared by every
 * script; they may outlive a level or a play-in-editor session while the DLL stays loaded.
 * Relative file names (the fixed TestTruss.txt and debug.txt, and any relative Path) are
 * resolved against the game process's working directory, which the engine chooses: look for
 * debug.txt after the first call that writes it, and put TestTruss.txt beside it.
 *
 * Types: int is a 32-bit int, out int an int32_t*, string a zero-terminated UTF-16 string
 * (const char16_t*; an empty string arrives as NULL, which the library reads as the empty
 * path). No export takes an array. Readline returns a string the library owns; the engine
 * copies it right after the call.
 *
 * Launchers: openPdf and openNotePad run a command line through the command interpreter and
 * block the calling thread, and so the game, until the viewer is closed; a console window may
 * appear over the game meanwhile. openTextFile returns at once: call it from a game loop. All
 * application and document paths are fixed (see dunmoral.h); where they do not exist nothing
 * opens, and for openPdf and openNotePad debug.txt shows the command and the interpreter's
 * status.
 */
class DunmoralBinding extends Object
    DLLBind(Dunmoral);

/** Opens the fixed data file TestTruss.txt and a fresh debug log debug.txt. */
dllimport final function openDataFile();

/** Opens the named truss data file and a fresh debug log. */
dllimport final function openTrussDataFile(string Path);

/** Writes a fresh debug log and closes it. */
dllimport final function openDebugFile();

/** Reads one record of five integers; returns the fifth. Unread fields come back 0. */
dllimport final function int parseLine(out int A, out int B, out int C, out int D, out int E);

/** Reads one record of a tag character (its code in Tag, 78 for 'N') and four integers;
 *  returns the fourth. */
dllimport final function int parseLineNew(out int Tag, out int B, out int C, out int D, out int E);

/** Closes the data file (the log stays open). Returns 0. */
dllimport final function int closeFile();

/** Opens a text file for Readline. Returns 0 when open, -1 when not. */
dllimport final function int Open(string Path);

/** The next line, without its line end; empty at the end of the file. */
dllimport final function string Readline();

/** 1 once the end of the file is reached (or nothing is open), else 0. */
dllimport final function int Eof();

/** Closes the line reader's file. Returns 0. */
dllimport final function int Close();

/** Opens C:/UDK/UDK-2011-06/UDKGame/Content/Vestrel/pdfFiles/TestA.pdf in
 *  C:/Program Files (x86)/Adobe/Reader 10.0/Reader/AcroRd32.exe through the command
 *  interpreter; blocks the game until the reader is closed. */
dllimport final function openPdf();

/** Opens C:/UDK/UDK-2011-06/UDKGame/Content/Vestrel/notePadFiles/TestA.txt in
 *  C:/Windows/System32/notepad through the command interpreter; blocks the game until Notepad
 *  is closed. */
dllimport final function openNotePad();

/** Starts a viewer on Document and returns at once, without waiting for it: 0/4 Adobe Reader 10.0,
 *  1 Notepad, 2/5 Excel, 3/6 (and every other code) Word of Office14; 0-3 under Program Files,
 *  4-6 under Program Files (x86). Quote a document path that contains spaces. */
dllimport final function openTextFile(int ViewerCode, string Document);

defaultproperties
{
}

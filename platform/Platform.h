// The operations hdrmend needs of the operating system, declared once.
// platform/Posix*.cpp and platform/Win32*.cpp implement them; the build picks one
// set. Nothing outside platform/ includes an OS header or asks which OS it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum TDialogKind { dkWarning, dkError, dkInformation };
enum TDialogButtons { dbOk, dbYesNo };
// daNone: the dialog could not be shown (no terminal, no display) or was torn
// down without an answer. Callers treat it like any other answer but Yes.
enum TDialogAnswer { daNone, daOk, daYes, daNo };

// Process. OsStartup comes before any other call; OsShutdown releases whatever
// is still held (an open table, a terminal in dialog mode).
void OsStartup(int argc, char** argv);
void OsShutdown();
int OsArgCount();                 // arguments after the program's own name
std::string OsArg(int n);         // 1 .. OsArgCount()

// Standard output, written unconverted. A false result means the bytes did not
// all reach the OS; the caller ends the run with OsReportOutputFault.
bool OsWriteOut(const char* bytes, std::size_t count);
void OsReportOutputFault();

// The table file: at most one open at a time, held inside the platform layer.
// Open: an existing regular file, read and write, others may only read it.
bool OsOpenTable(const std::string& path);
// Bytes read at offset (fewer at end of file), or -1 when the read failed.
long OsReadTable(std::int64_t offset, void* buffer, std::size_t count);
// All count bytes written at offset, or false.
bool OsWriteTable(std::int64_t offset, const void* bytes, std::size_t count);
bool OsTableLength(std::int64_t& length);
bool OsSetTableLength(std::int64_t length);
bool OsSyncTable();               // to stable storage
bool OsCloseTable();

// Size of the file a directory search finds under this name; 0 when none.
std::int64_t OsFindFileSize(const std::string& name);

// How this OS separates the directory from the file name in a path.
const char* OsPathSeparators();
bool OsIsLeadByte(unsigned char byte);   // first byte of a double-byte character

// Modal message dialog; blocks until closed, never when there is nobody to ask.
TDialogAnswer OsShowDialog(const std::string& text, TDialogKind kind, TDialogButtons buttons);

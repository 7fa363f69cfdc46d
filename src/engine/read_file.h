#pragma once
// Reading a file the game did not write, without believing it: opened without blocking (a FIFO
// or a device planted at the path must not hang the game), a regular file only, its size
// checked before anything is read, and never more than the cap read in all.
#include <string>

enum class FileRead { Ok, Missing, Unreadable, TooLarge };

// The whole file into `out` (from its start; with room kept in `out`, nothing is allocated).
// `why` says what went wrong: "it is a folder", "it is not a regular file", "larger than
// 1 MiB", or the system's word for the error; it is left alone for a missing file.
FileRead ReadWholeFile(const std::string& path, size_t maxBytes, std::string& out, std::string& why);

// True when the path opens, the same way, as a regular file.
bool IsReadableFile(const std::string& path);

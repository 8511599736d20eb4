// Checks made at start-up, before the terminal is touched: the standard descriptors, whether
// the program has a terminal to run in, a ratings file that is a link to nothing, and a printer
// that would write into the ratings file.
#pragma once

#include <optional>
#include <string>

namespace gt {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that nothing opened later
// (the wake pipe, the ratings file) takes the place of the standard input or output and is then
// read as the keyboard or written as the screen. Returns false when that cannot be done.
bool OpenStandardDescriptors();

// Why the program cannot run as a full-screen program on its standard input and output (one
// line, without the program's name), or nothing when both are terminals.
std::optional<std::string> NotATerminal();

// Whether opening `path` to append (creating it if missing) would write into the file `other`
// names: the same file now (through hard or symbolic links), or, where nothing exists yet, the
// same name in the same directory once symbolic links are followed. Both are relative to the
// current directory.
bool WritesInto(const std::string& path, const std::string& other);

// Why the ratings file `name` (relative to the current directory) cannot be used as it stands:
// a symbolic link that leads to no file, its end missing or its chain looping, where opening it
// would create a file wherever it points. One line naming the link, its directory and its
// target (quoted, and cut after 200 characters), for the caller to escape for a terminal as it
// does every start-up message; nothing when `name` is a file, a link to one, or missing.
std::optional<std::string> BrokenLink(const std::string& name);

}  // namespace gt

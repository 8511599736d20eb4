// Where the program finds its ratings file when it is not told to use the current directory:
// the user's data directory, seeded once from the ratings file bundled with the program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gt {

// $XDG_DATA_HOME/gridtip, or $HOME/.local/share/gridtip when XDG_DATA_HOME is unset, empty or
// relative (the base directory rules say a relative one is invalid). Null arguments stand for
// unset variables. Nothing on error, which then says why. Every error of this file names its
// paths escaped for a terminal.
std::optional<std::filesystem::path> UserDataDir(const char* xdg_data_home, const char* home,
                                                 std::string& error);

// The bundled ratings file of a program whose executable lies in exe_dir: installed, it is at
// data_from_bin (the data directory relative to the binaries' one); in a build tree, beside the
// executable. Nothing when neither exists.
std::optional<std::filesystem::path> FindBundledRatings(const std::filesystem::path& exe_dir,
                                                        std::string_view data_from_bin);
// Any other file shipped beside the bundled ratings, found the same way.
std::optional<std::filesystem::path> FindBundledFile(const std::filesystem::path& exe_dir,
                                                     std::string_view data_from_bin,
                                                     std::string_view name);

// The directory of the running executable.
std::optional<std::filesystem::path> ExecutableDir(const char* argv0);

// Creates dir if missing (0700 for each new level) and, when it holds no entry named
// GTPSCF93.DAT at all (a dangling symbolic link counts as one), puts a copy of seed there.
// The copy goes to a temporary name first and is linked into place without replacing anything,
// so a concurrent start or an interrupted copy never leaves a partial or overwritten file.
// Without a seed a missing file is an error.
bool SeedRatings(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& seed,
                 std::string& error);

// The ratings file gridtip opens when it is not told to use the current directory: in the
// user's data directory, which is created and seeded as it is at start-up. Nothing on error,
// which then says why. The current directory is left as it is.
std::optional<std::filesystem::path> UserRatingsFile(const char* argv0,
                                                     std::string_view data_from_bin,
                                                     std::string& error);

// The whole start-up decision: the user's data directory, seeded, made the current directory.
bool EnterUserDataDir(const char* argv0, std::string_view data_from_bin, std::string& error);

}  // namespace gt

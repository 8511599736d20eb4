#include "ratings/tool_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>
#include <variant>

#include "base/message_text.hpp"

namespace gt {
namespace {

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// Only a regular file can be written over; anything else, or nothing, matches no input.
std::optional<FileId> IdentityOf(const ToolPath& path) {
    // A redirected stream has an identity too: with both streams on a.csv, the two descriptors
    // give that file's device and inode, and the clash is found.
    struct stat st;
    const int found =
        path.IsStandardStream()
            ? ::fstat(path.kind() == ToolPath::Kind::CsvInput ? STDIN_FILENO : STDOUT_FILENO, &st)
            : ::stat(path.name().c_str(), &st);
    if (found != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Call it only with an id that holds a value: an empty one would equal the empty identity of an
// updated path that is missing or not a regular file.
bool IsUpdated(const CommandFiles& files, const std::optional<FileId>& id) {
    for (const ToolPath& path : files.updated) {
        if (IdentityOf(path) == id) return true;
    }
    return false;
}

// Where a path leads, from the current directory, its links followed as far as they lead
// somewhere; nothing when it cannot be told.
std::optional<std::filesystem::path> WhereLeads(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    if (ec) return std::nullopt;
    std::filesystem::path where = std::filesystem::weakly_canonical(whole, ec);
    if (ec) return std::nullopt;
    return where;
}

// What an output will write: the file it names now, or for a name with no file yet the path it
// will be created at (its directories' links followed), so that two names of one new file match.
using OutputTarget = std::variant<FileId, std::string>;
std::optional<OutputTarget> TargetOf(const ToolPath& path) {
    if (const auto id = IdentityOf(path)) return *id;
    if (path.IsStandardStream()) return std::nullopt;
    struct stat st;
    if (::lstat(path.name().c_str(), &st) == 0) return std::nullopt;  // not a regular file
    const auto where = WhereLeads(path.name());
    if (!where) return std::nullopt;
    return where->string();
}

// The path a name leads to, its links followed where they lead somewhere; nothing for a stream.
std::optional<std::string> PathOf(const ToolPath& path) {
    if (path.IsStandardStream()) return std::nullopt;
    const auto where = WhereLeads(path.name());
    if (!where) return std::nullopt;
    return where->string();
}

// The path of a backup's own name: its directory's links followed, not a link at the name.
std::optional<std::string> OwnPathOf(const ToolPath& path) {
    const std::filesystem::path name(path.name());
    const std::filesystem::path dir = name.has_parent_path() ? name.parent_path() : ".";
    const auto where = WhereLeads(dir);
    if (!where) return std::nullopt;
    return (*where / name.filename()).string();
}

// Whether a stream is on the file at a backup's name (not through a link there).
bool StreamOnName(const ToolPath& stream, const ToolPath& backup) {
    const std::optional<FileId> on = IdentityOf(stream);
    struct stat st;
    if (!on || ::lstat(backup.name().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return *on == FileId{st.st_dev, st.st_ino};
}

void CheckBackup(const CommandFiles& files, const ToolPath& backup) {
    const std::optional<std::string> own = OwnPathOf(backup);
    for (const auto* list : {&files.inputs, &files.outputs}) {
        for (const ToolPath& other : *list) {
            const bool same = other.IsStandardStream() ? StreamOnName(other, backup)
                                                       : own && PathOf(other) == own;
            if (!same) continue;
            throw UsageError(backup.TextForMessage() + " is the same file as the " +
                             (list == &files.inputs ? "input " : "output ") +
                             other.TextForMessage() +
                             "; nothing was written (name another output)");
        }
    }
}

}  // namespace

std::string ToolPath::TextForMessage() const {
    if (user_ratings_) return "(your ratings file)" + EscapeForMessage(suffix_);
    if (IsStandardStream()) {
        return kind_ == Kind::CsvInput ? "(standard input)" : "(standard output)";
    }
    return EscapeForMessage(name_);
}

std::string ToolPath::BaseNameForMessage() const {
    if (IsStandardStream()) return TextForMessage();
    const std::size_t slash = name_.rfind('/');
    return EscapeForMessage(slash == std::string::npos ? name_ : name_.substr(slash + 1), 40);
}

std::ostream& operator<<(std::ostream& out, const ToolPath& path) {
    return out << path.TextForMessage();
}

void CheckCommandFiles(const CommandFiles& files) {
    for (const auto* list : {&files.inputs, &files.outputs, &files.updated}) {
        for (const ToolPath& path : *list) {
            if (path.kind() == ToolPath::Kind::File && path.name() == "-") {
                throw UsageError(
                    "\"-\" names the standard input or output only for a CSV file; a ratings "
                    "file is named (./- for one called -)");
            }
        }
    }
    const ToolPath* standard_input = nullptr;
    for (const ToolPath& input : files.inputs) {
        if (!input.IsStandardStream()) continue;
        if (standard_input != nullptr) {
            throw UsageError(
                "\"-\" is given for two inputs; the standard input can be only one of them");
        }
        standard_input = &input;
    }
    for (const ToolPath& output : files.outputs) {
        const std::optional<FileId> id = IdentityOf(output);
        if (!id) continue;
        for (const ToolPath& input : files.inputs) {
            if (IdentityOf(input) != id) continue;
            if (!output.IsStandardStream() && IsUpdated(files, id)) continue;
            throw UsageError(output.TextForMessage() + " is the same file as the input " +
                             input.TextForMessage() +
                             "; nothing was written (name another output)");
        }
    }
    // Nor two outputs one file: the second would replace the first. "-" twice is left to the
    // command, which says which of them cannot be the standard output.
    for (std::size_t i = 0; i < files.outputs.size(); ++i) {
        const ToolPath& first = files.outputs[i];
        const std::optional<OutputTarget> target = TargetOf(first);
        if (!target) continue;
        for (std::size_t j = i + 1; j < files.outputs.size(); ++j) {
            const ToolPath& second = files.outputs[j];
            if (first.IsStandardStream() && second.IsStandardStream()) continue;
            if (TargetOf(second) != target) continue;
            throw UsageError(second.TextForMessage() + " is the same file as the output " +
                             first.TextForMessage() +
                             "; nothing was written (name another output)");
        }
    }
    for (const ToolPath& backup : files.backups) CheckBackup(files, backup);
}

}  // namespace gt

#include "ratings/tool_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <ostream>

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
    struct stat st;
    const int found =
        path.IsStandardStream()
            ? ::fstat(path.kind() == ToolPath::Kind::CsvInput ? STDIN_FILENO : STDOUT_FILENO, &st)
            : ::stat(path.name().c_str(), &st);
    if (found != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool IsUpdated(const CommandFiles& files, const std::optional<FileId>& id) {
    for (const ToolPath& path : files.updated) {
        if (IdentityOf(path) == id) return true;
    }
    return false;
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
}

}  // namespace gt

#include "app/startup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/message_text.hpp"

namespace gt {

bool OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the closed one, as the lower ones are open by now.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened < 0) return false;
        if (opened != fd) {
            if (::dup2(opened, fd) < 0) return false;
            ::close(opened);
        }
    }
    return true;
}

std::optional<std::string> NotATerminal() {
    if (::isatty(STDIN_FILENO) == 0) {
        return "the standard input is not a terminal; Gridtip runs only in a terminal.";
    }
    if (::isatty(STDOUT_FILENO) == 0) {
        return "the standard output is not a terminal; Gridtip runs only in a terminal.";
    }
    return std::nullopt;
}

namespace {

// Where a write to a path lands: the file that is there, or the name that opening it with
// O_CREAT would make in its directory.
struct Place {
    bool exists = false;
    dev_t dev = 0;  // of the file, or of the directory the name would be made in
    ino_t ino = 0;
    std::string name;  // the name to be made

    bool operator==(const Place&) const = default;
};

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::optional<Place> Where(std::string path) {
    // As many links as the kernel follows before it gives up with ELOOP.
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return Place{true, st.st_dev, st.st_ino, {}};
        if (errno != ENOENT) return std::nullopt;
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            // A link to nothing yet: opening it makes the file it names.
            std::error_code ec;
            const std::string to = std::filesystem::read_symlink(path, ec).string();
            if (to.empty()) return std::nullopt;
            path = to.front() == '/' ? to : DirectoryOf(path) + "/" + to;
            continue;
        }
        struct stat dir {};
        if (::stat(DirectoryOf(path).c_str(), &dir) != 0) return std::nullopt;
        const std::size_t slash = path.rfind('/');
        return Place{false, dir.st_dev, dir.st_ino,
                     slash == std::string::npos ? path : path.substr(slash + 1)};
    }
    return std::nullopt;
}

}  // namespace

bool WritesInto(const std::string& path, const std::string& other) {
    const std::optional<Place> a = Where(path);
    const std::optional<Place> b = Where(other);
    return a && b && *a == *b;
}

std::optional<std::string> BrokenLink(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    if (::stat(name.c_str(), &st) == 0) return std::nullopt;
    const int err = errno;
    std::error_code ec;
    const std::string to = std::filesystem::read_symlink(name, ec).string();  // empty if unread
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    const std::string where = ec ? std::string() : " in " + dir.string();
    std::string why;
    if (err == ENOENT || err == ENOTDIR) {
        why = "which does not exist";
    } else {
        why = std::string("which cannot be followed (") + std::strerror(err) + ")";
    }
    return name + where + " is a symbolic link to " + QuoteForMessage(to, 200) + ", " + why +
           "; the ratings file is never created through a link. Remove the link, or put the "
           "ratings file where it points.";
}

}  // namespace gt

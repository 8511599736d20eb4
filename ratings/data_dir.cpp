#include "ratings/data_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "base/message_text.hpp"
#include "ratings/team_file.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;

// Paths come from the environment (XDG_DATA_HOME, HOME) and the file system: escaped, so that
// no control character in one reaches the terminal.
std::string PathForMessage(const fs::path& path) {
    return EscapeForMessage(path.string());
}

std::string Why(const std::string& what, const fs::path& path, int err) {
    return what + " " + PathForMessage(path) + ": " + std::strerror(err);
}

// Closes the descriptor on every way out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

bool MakeDirs(const fs::path& dir, std::string& error) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = PathForMessage(dir) + " is not a directory";
        return false;
    }
    if (dir.has_parent_path() && dir.parent_path() != dir && !MakeDirs(dir.parent_path(), error)) {
        return false;
    }
    // Private, as the base directory rules ask for directories they make.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = Why("cannot create", dir, errno);
        return false;
    }
    return true;
}

bool CopyAll(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

// Puts `from` in place as `to` unless an entry of that name exists. A hard link refuses to
// replace; where the file system has none, a rename that refuses to replace does the same.
int LinkWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) return 0;
    const int err = errno;
    if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS && err != EMLINK) return err;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    return errno == EINVAL || errno == ENOSYS ? err : errno;
}

}  // namespace

std::optional<fs::path> UserDataDir(const char* xdg_data_home, const char* home,
                                    std::string& error) {
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
        return fs::path(xdg_data_home) / "gridtip";
    }
    if (home == nullptr || home[0] == '\0') {
        error = "HOME is not set, so there is no data directory";
        return std::nullopt;
    }
    if (home[0] != '/') {
        error = "HOME is not an absolute path (" + EscapeForMessage(home) + ")";
        return std::nullopt;
    }
    return fs::path(home) / ".local" / "share" / "gridtip";
}

std::optional<fs::path> FindBundledRatings(const fs::path& exe_dir,
                                           std::string_view data_from_bin) {
    return FindBundledFile(exe_dir, data_from_bin, kTeamFileName);
}

std::optional<fs::path> FindBundledFile(const fs::path& exe_dir, std::string_view data_from_bin,
                                        std::string_view name) {
    for (const fs::path& candidate : {exe_dir / fs::path(data_from_bin) / name, exe_dir / name}) {
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

std::optional<fs::path> ExecutableDir(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec && argv0 != nullptr && std::strchr(argv0, '/') != nullptr) {
        exe = fs::weakly_canonical(argv0, ec);
    }
    if (ec || exe.empty()) return std::nullopt;
    return exe.parent_path();
}

bool SeedRatings(const fs::path& dir, const std::optional<fs::path>& seed, std::string& error) {
    if (!MakeDirs(dir, error)) return false;
    const fs::path target = dir / kTeamFileName;
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return true;
    if (errno != ENOENT) {
        error = Why("cannot look at", target, errno);
        return false;
    }
    if (!seed) {
        error = "there is no " + PathForMessage(target) +
                " and no bundled ratings file to copy there (it belongs in " +
                "share/gridtip beside the program's bin directory)";
        return false;
    }

    Fd in(::open(seed->c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        error = Why("cannot read", *seed, errno);
        return false;
    }
    std::string name = (dir / ("." + std::string(kTeamFileName) + ".XXXXXX")).string();
    Fd out(::mkostemp(name.data(), O_CLOEXEC));
    if (out.get() < 0) {
        error = Why("cannot create a file in", dir, errno);
        return false;
    }
    const fs::path temp = name;
    // The copy is the user's own file: writable, with the permissions a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    int err = 0;
    if (!CopyAll(in.get(), out.get()) || ::fchmod(out.get(), 0666 & ~mask) != 0 ||
        ::fsync(out.get()) != 0) {
        err = errno;
    }
    if (::close(out.release()) != 0 && err == 0) err = errno;
    if (err == 0) {
        err = LinkWithoutReplacing(temp, target);
        // Another start seeded it first: that file is as good as ours.
        if (err == EEXIST) err = 0;
    }
    ::unlink(temp.c_str());
    if (err != 0) {
        error = Why("cannot copy the bundled ratings file to", target, err);
        return false;
    }
    Fd dirfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirfd.get() >= 0) ::fsync(dirfd.get());
    return true;
}

std::optional<fs::path> UserRatingsFile(const char* argv0, std::string_view data_from_bin,
                                        std::string& error) {
    const std::optional<fs::path> dir =
        UserDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), error);
    if (!dir) return std::nullopt;
    const std::optional<fs::path> exe_dir = ExecutableDir(argv0);
    const std::optional<fs::path> seed =
        exe_dir ? FindBundledRatings(*exe_dir, data_from_bin) : std::nullopt;
    if (!SeedRatings(*dir, seed, error)) return std::nullopt;
    return *dir / kTeamFileName;
}

bool EnterUserDataDir(const char* argv0, std::string_view data_from_bin, std::string& error) {
    const std::optional<fs::path> file = UserRatingsFile(argv0, data_from_bin, error);
    if (!file) return false;
    const fs::path dir = file->parent_path();
    if (::chdir(dir.c_str()) != 0) {
        error = Why("cannot change to", dir, errno);
        return false;
    }
    return true;
}

}  // namespace gt

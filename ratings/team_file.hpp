// The team ratings file GTPSCF93.DAT: one POSIX handle, 36-byte records addressed by number,
// and the one program-wide record buffer.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "ratings/team_record.hpp"

namespace gt {

inline constexpr std::string_view kTeamFileName = "GTPSCF93.DAT";
inline constexpr int TeamListSize = 195;
// Record numbers are 16-bit signed values.
inline constexpr std::size_t kMaxTeamRecords = 32767;

// The POSIX calls the file layer makes. Tests replace it to inject faults (a full disk, refused
// access, an I/O error, a short write) without root or a real full disk. Each returns what the
// POSIX call returns and leaves errno set on failure.
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t PRead(int fd, void* buf, size_t count, off_t offset);
    virtual ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset);
    virtual int FileSize(int fd, off_t* size);   // fstat's st_size
    virtual int Truncate(int fd, off_t length);  // ftruncate: undoes a failed write's growth
    virtual int Close(int fd);
    virtual int Stat(const char* path, struct stat* st);  // stat: what a name gives now
    virtual int FStat(int fd, struct stat* st);           // fstat: what the handle holds
    virtual int Lock(int fd, int operation);              // flock
};

// The file system the team file uses; the real one unless a test installed another (nullptr
// puts the real one back). Returns the previous one.
FileSystem* SetFileSystem(FileSystem* fs);
FileSystem& CurrentFileSystem();

// The one program-wide record buffer.
TeamRecord& TeamBuffer();

// WriteTeam found that the open handle no longer holds the file GTPSCF93.DAT names: another
// program replaced the file (renamed a new one over it) or removed it since it was opened. A
// write would go to the old file and be lost with it, so nothing was written.
class TeamFileReplaced : public std::exception {
  public:
    const char* what() const noexcept override;
};

// WriteTeam found that another program holds the writer's lock on the ratings file (another
// Gridtip has it open on its Teams screen): a save could write over what that program saved, so
// nothing was written.
class TeamFileInUse : public std::exception {
  public:
    const char* what() const noexcept override;
};

// Every failure is a run-time error (gt::RuntimeError). Record numbers are 1..32767; any other
// gives "Bad record number". Opening while the file is already open keeps the one handle and
// only resets the ReadNextTeam position to record 1. A missing file is created empty, but never
// through a symbolic link: a link that leads nowhere fails as a missing path. A write that fails
// leaves the file as it was before the write; a write to a file replaced or removed meanwhile
// throws TeamFileReplaced.
void OpenTeamFile();
std::int32_t TeamFileLength();
void ReadTeam(std::int32_t n);
void ReadNextTeam();
void WriteTeam(std::int32_t n);
void CloseTeamFile();
bool TeamFileIsOpen();

// The claim of the Teams screen to be the one program that changes the file while its handle is
// open: an advisory lock (flock) that the kernel drops when the handle is closed or the program
// ends, however it ends. Screens that only read take none, so they work beside a writer.
enum class WriterLock {
    Held,      // ours until CloseTeamFile
    InUse,     // another program holds it: every WriteTeam on this handle throws TeamFileInUse
    NotTaken,  // a handle that cannot write, or a file system without locks: writes as before
};
WriterLock LockTeamFileForWriting();

// Whether the open handle holds the file with this device and inode; false while the file is
// closed. A handle that cannot be looked at counts as a match, so that the caller writes nothing
// that might land in the ratings file.
bool IsOpenTeamFile(dev_t dev, ino_t ino);

// MaxRecord of the Teams screen: the file length / 36.0 through RoundToInt ("Overflow" past
// 32767).
std::int16_t TeamRecordCount();

// Stores a field text into a rating: TextToNumber then RoundToInt ("Overflow" outside 16 bits).
std::int16_t RatingFromText(std::string_view text);

}  // namespace gt

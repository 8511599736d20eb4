// The claim that gridtip's Teams screen takes on the ratings file it may change: an advisory
// lock (flock) on the file. Every command that replaces a ratings file takes it too, for as
// long as it reads and replaces the file, so that no save of the screen lands between the two
// and is lost, and the screen is told the file is in use meanwhile.
#pragma once

#include "ratings/tool_path.hpp"

namespace gt {

class RatingsWriterLock {
  public:
    // Locks the file that path names (at the end of its links). Nothing is locked when there is
    // no such file yet, when it cannot be opened (replacing it will say why) or where the file
    // system has no locks. ToolFailure, naming the file, when another program holds the lock.
    explicit RatingsWriterLock(const ToolPath& path);
    ~RatingsWriterLock();
    RatingsWriterLock(const RatingsWriterLock&) = delete;
    RatingsWriterLock& operator=(const RatingsWriterLock&) = delete;

  private:
    int fd_ = -1;
};

}  // namespace gt

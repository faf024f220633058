// ExclusiveFileLock: an exclusive advisory lock (flock) on a lock file, held for the object's life, so that
// writers of one file in any number of processes, or several writers in one process, take turns. The kernel
// drops the lock when its holder dies, so a killed writer never leaves it held. The lock file is made 0600
// when missing and never removed (removing it would let two writers lock different files).
// Blocks until the lock is free; throws std::system_error naming the lock file when it cannot be opened.
//   const ExclusiveFileLock lock(path.string() + ".lock");
//   ... read, merge, write ...
#pragma once

#include <filesystem>

namespace pallinor {

class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const std::filesystem::path& lockFile);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

private:
    int descriptor_;
};

} // namespace pallinor

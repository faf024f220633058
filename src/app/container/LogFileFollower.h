// LogFileFollower: one log stream of the services backend over a log file the container services handed over.
// It owns the descriptor and one thread: the thread opens the log (openLog, which may block on the services),
// yields everything already written as one chunk, then, when following, what is appended later in chunks of up
// to 64 KiB, each copied out of the one read buffer the thread keeps (a log far ahead is read 16 chunks at a
// time, and their chunks are handed over together), all decoded as UTF-8 across reads (a split character arrives
// whole, a bad byte as U+FFFD). Reads use pread at the stream's own offset, so a descriptor that shares its
// open file with the service or another reader keeps its position. The thread waits in poll on an inotify watch of
// the file and on an eventfd that the stream's end signals, so dropping the consumer ends it at once; a log that
// grew by a chunk or more is read again after 1 ms instead of at each write, and where no watch can be set it
// reads every 250 ms. A failure becomes one last chunk "Error: " and its description; the
// descriptor closes when the thread ends.
//   return LogFileFollower::stream([id, boot] { return logFileHandle(id, boot); }, follow);
//   std::string bytes = readLogToEnd(descriptor);   // the whole file, without moving its offset
#pragma once

#include "app/process/ChildProcess.h"
#include "app/process/ChunkStream.h"

#include <functional>
#include <string>

namespace pallinor {

// Every byte from offset 0 to the end; throws std::system_error when a read fails.
std::string readLogToEnd(const FileDescriptor& log);

class LogFileFollower {
public:
    // Returns at once and never throws.
    static ChunkStream stream(std::function<FileDescriptor()> openLog, bool follow);
};

} // namespace pallinor

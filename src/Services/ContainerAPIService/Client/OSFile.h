// OSFile: one descriptor that the caller keeps owning, with the read and write loops of the attached-process
// relays. Each loop moves what it can now and says how it ended; neither blocks on a non-blocking descriptor, and
// an interrupted call is made again. makeNonBlocking throws std::system_error naming the fcntl call.
//   OSFile input(STDIN_FILENO);
//   const int flagsBefore = input.makeNonBlocking();
//   const OSFile::Transfer got = input.read(buffer);   // got.count bytes, got.action.kind == IOAction::Kind::again
#pragma once

#include <cstddef>
#include <span>

namespace ContainerAPIClient {

struct IOAction {
    enum class Kind {
        error,   // the call failed with errorNumber (anything but EAGAIN and EIO)
        eof,     // read returned 0
        again,   // EAGAIN or EIO: nothing more can be moved now
        success, // the buffer was filled (read) or every byte was written (write)
    };
    Kind kind = Kind::success;
    int errorNumber = 0;

    friend bool operator==(const IOAction&, const IOAction&) = default;
};

class OSFile {
public:
    struct Transfer {
        std::size_t count = 0;
        IOAction action;
    };

    explicit OSFile(int fd)
        : fd_(fd) {}

    int fd() const { return fd_; }
    // Reads into the buffer from its start until it is full or a read returns 0 or fails.
    Transfer read(std::span<std::byte> buffer) const;
    // Writes the bytes until all are written or a write returns 0 or fails; a write of 0 ends it as success with
    // the count so far, which the caller sees as short.
    Transfer write(std::span<const std::byte> bytes) const;
    // Adds O_NONBLOCK to the descriptor's status flags; returns the flags found, so they can be put back.
    int makeNonBlocking() const;

private:
    int fd_;
};

} // namespace ContainerAPIClient

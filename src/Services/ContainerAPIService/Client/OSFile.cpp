/*
 * Moves bytes between a span and a descriptor, repeating short calls until the span is used up or
 * the descriptor gives or takes no more. The count reached comes back with each ending, so a
 * 10-byte read that gets 4 bytes and then EAGAIN returns 4 with again.
 */
#include "Services/ContainerAPIService/Client/OSFile.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace ContainerAPIClient {

namespace {

IOAction failedCall() {
    // Reads errno as the failed call left it, so no other call may come between the two.
    if (errno == EAGAIN || errno == EIO) {
        return {IOAction::Kind::again, 0};
    }
    return {IOAction::Kind::error, errno};
}

} // namespace

OSFile::Transfer OSFile::read(std::span<std::byte> buffer) const {
    std::size_t offset = 0;
    while (offset < buffer.size()) {
        const ssize_t count = ::read(fd_, buffer.data() + offset, buffer.size() - offset);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
        } else if (count == 0) {
            return {offset, {IOAction::Kind::eof, 0}};
        } else if (errno != EINTR) {
            return {offset, failedCall()};
        }
    }
    return {offset, {IOAction::Kind::success, 0}};
}

OSFile::Transfer OSFile::write(std::span<const std::byte> bytes) const {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const ssize_t count = ::write(fd_, bytes.data() + offset, bytes.size() - offset);
        if (count > 0) {
            offset += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            return {offset, failedCall()};
        }
    }
    return {offset, {IOAction::Kind::success, 0}};
}

int OSFile::makeNonBlocking() const {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags == -1) {
        throw std::system_error(errno, std::generic_category(), "fcntl(F_GETFL)");
    }
    // F_SETFL replaces the status flags as a set, so the ones found are passed again along with
    // O_NONBLOCK.
    if (::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == -1) {
        throw std::system_error(errno, std::generic_category(), "fcntl(F_SETFL)");
    }
    return flags;
}

} // namespace ContainerAPIClient

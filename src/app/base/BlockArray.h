// BlockArray: a growing array of trivially copyable values kept in fixed blocks, for indexes of long texts. It
// never moves what it holds, so growing costs no copy of what came before and leaves no freed copies behind in
// the heap, whose pages would stay resident; its slack is at most one block. Not thread-safe.
//   BlockArray<std::uint32_t, 4096> offsets;
//   offsets.push_back(70);
//   offsets[0];                      // 70
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace pallinor {

template<class T, std::size_t blockLength>
class BlockArray {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(blockLength > 0 && (blockLength & (blockLength - 1)) == 0, "a power of two");

public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T& operator[](std::size_t index) { return blocks_[index / blockLength][index % blockLength]; }
    const T& operator[](std::size_t index) const { return blocks_[index / blockLength][index % blockLength]; }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ == blocks_.size() * blockLength) {
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(blockLength));
        }
        (*this)[size_++] = value;
    }

    // Keeps the first `size` values (at most the current size); the blocks stay for the values that follow.
    void truncate(std::size_t size) {
        if (size < size_) {
            size_ = size;
        }
    }

    // Drops every value and gives the blocks back.
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

} // namespace pallinor

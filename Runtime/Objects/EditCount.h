#pragma once

#include <atomic>
#include <cstdint>

// An engine-wide count of edits to one kind of list: a reader that sees the same count twice knows no
// such list changed in between. Atomic, as lists are also read in off the main thread; a line of its
// own, so counting takes no line from whatever the linker puts beside it.
struct alignas(64) EditCount
{
    std::atomic<uint64_t> value{0};

    uint64_t Load() const { return value.load(std::memory_order_relaxed); }
    void Note() { value.fetch_add(1, std::memory_order_relaxed); }
};

#pragma once

#include <cstddef>
#include <cstdint>

// SpookyHash V2, 128-bit. Reads its input once and allocates nothing; any thread.
class SpookyHash
{
public:
    // *hash1 and *hash2 are the seeds on entry and the result on exit, so chaining calls over several
    // fields hashes them in order. Inputs under 192 bytes take the short form.
    static void Hash128(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);
    // The short form (32 bytes per mixing step), for any length.
    static void Short(const void* data, size_t length, uint64_t* hash1, uint64_t* hash2);

    static constexpr uint64_t kConstant = 0xdeadbeefdeadbeefull;
    static constexpr size_t kStateWords = 12;
    static constexpr size_t kBlockSize = kStateWords * 8; // 96 bytes per long-form mixing step
    static constexpr size_t kShortLimit = 2 * kBlockSize; // 192: from here on the long form is used
};

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

constexpr int kMaxShaderKeywords = 256;
// The answer for a keyword the full registry refuses: it names no bit, so it never aliases another
// keyword's index.
constexpr int kInvalidShaderKeyword = -1;
constexpr int kBuiltinShaderKeywordCount = 28;

// A set of keyword indices 0-255 as a 256-bit mask (bit i%64 of word i/64). Copied, compared and
// hashed as its 32 bytes; one owner, no lock.
struct ShaderKeywordSet
{
    uint64_t words[4] = {0, 0, 0, 0};

    // Indices outside 0-255 (the refused keyword) change nothing and test false.
    void Enable(int index)
    {
        if (IsIndex(index))
            words[index >> 6] |= uint64_t(1) << (index & 63);
    }
    void Disable(int index)
    {
        if (IsIndex(index))
            words[index >> 6] &= ~(uint64_t(1) << (index & 63));
    }
    bool IsEnabled(int index) const { return IsIndex(index) && (words[index >> 6] >> (index & 63) & 1) != 0; }
    void Reset() { words[0] = words[1] = words[2] = words[3] = 0; }
    void Union(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < 4; ++i)
            words[i] |= other.words[i];
    }
    int Count() const
    {
        return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]) + __builtin_popcountll(words[2]) +
               __builtin_popcountll(words[3]);
    }
    bool IsEmpty() const { return (words[0] | words[1] | words[2] | words[3]) == 0; }
    // The low 32 bits of XXH64 of the 32 bytes, seed 0x9747B287.
    uint32_t Hash() const;

    friend bool operator==(const ShaderKeywordSet& a, const ShaderKeywordSet& b)
    {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] && a.words[3] == b.words[3];
    }

private:
    static bool IsIndex(int index) { return index >= 0 && index < kMaxShaderKeywords; }
};
static_assert(sizeof(ShaderKeywordSet) == 32, "keyword sets are hashed as their 32 bytes");

namespace ShaderKeywordRegistry
{
// Start-up registers the 28 built-in keywords at fixed indices 0-27; shutdown frees every name.
// Both run from the shader-system start-up and shutdown (main thread).
void StaticInitialize();
void StaticDestroy();
// The keyword's index, registering it when new (any thread). A full registry logs the limit error
// once per name and answers kInvalidShaderKeyword; the name is not registered. The empty name is
// no keyword (kInvalidShaderKeyword).
int GetOrAddKeyword(const char* name);
// The registered name with that index, or "" (valid until shutdown).
const char* GetKeywordName(int index);
int GetKeywordCount();
} // namespace ShaderKeywordRegistry

// Clears out and sets the bit of every keyword in the space-separated (0x20 only) list; empty
// pieces are skipped, refused keywords set nothing. A zero byte ends the name of its piece.
void ParseKeywordString(const core::string& keywords, ShaderKeywordSet& out);
// The names of the set's bits, sorted byte-wise.
void KeywordSetToNames(const ShaderKeywordSet& set, std::vector<core::string>& out);
// The names joined by single spaces.
void JoinKeywordNames(const std::vector<core::string>& names, core::string& out);

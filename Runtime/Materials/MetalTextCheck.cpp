/*
 * Compiles shader texts to prove them and remembers each success under a 64-bit hash of the text.
 * CheckMetalTexts hashes the texts, skips those proven in memory or on disk, compiles the rest on
 * job workers or in a plain loop, and then stores the new proofs on the calling thread. One mutex
 * guards the proven set and the folder name, and it is not held while compiling or touching files.
 */
#include "Runtime/Materials/MetalTextCheck.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unordered_set>

#include "Platform/Metal/MetalPipelines.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"

namespace
{
// Part of every text's key: changing what the check compiles (target, stage sections) must change it
// so that proofs of the old check are not taken for the new one.
constexpr char kCheckKind[] = "metal-text-check vulkan1.3 vertex+fragment 1";
constexpr uint64_t kCheckSeed = 0x9747B28Cu;

std::mutex s_Mutex;
std::unordered_set<uint64_t> s_Proven;
std::string s_Folder;

uint64_t TextKey(const core::string& text)
{
    // The hash of the check's kind seeds the hash of the text, so a new kind gives the same text
    // another key. The static is computed once, on first use.
    static const uint64_t kindSeed = XXH64(kCheckKind, sizeof(kCheckKind), kCheckSeed);
    return XXH64(text.data(), text.size(), kindSeed);
}

std::filesystem::path ProofPath(const std::string& folder, uint64_t key)
{
    // Sixteen hex digits and the terminating null. Key 0x1f becomes "000000000000001f", so names
    // have one fixed length.
    char name[17];
    std::snprintf(name, sizeof(name), "%016" PRIx64, key);
    return std::filesystem::path(folder) / name;
}

bool IsProven(uint64_t key, const std::string& folder)
{
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (s_Proven.count(key) != 0)
            return true;
    }
    // With an error code, exists reports a failed lookup as false instead of throwing, and the
    // text is just compiled again.
    std::error_code code;
    return !folder.empty() && std::filesystem::exists(ProofPath(folder, key), code);
}

// Builders running side by side may store the same proof: each writes the same empty file.
void StoreProof(uint64_t key, const std::string& folder)
{
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Proven.insert(key);
    }
    if (folder.empty())
        return;
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    // Opening the temporary stream creates the file and its destructor closes it. If this or the
    // folder's creation fails, the proof still holds for the process.
    std::ofstream(ProofPath(folder, key), std::ios::binary);
}

// One slot per text to compile: indices[i] is its position in texts, and reasons[i] and passed[i]
// are its result.
struct PendingChecks
{
    const std::vector<core::string>* texts;
    std::vector<size_t> indices;
    std::vector<std::string> reasons;
    // Not vector<bool>, which packs several flags into one byte: jobs writing neighbouring slots
    // would then race.
    std::vector<char> passed;
};

void CheckOne(void* userData, unsigned index)
{
    PendingChecks& pending = *static_cast<PendingChecks*>(userData);
    const core::string& text = (*pending.texts)[pending.indices[index]];
    pending.passed[index] = MTLCheckLibrarySource(std::string(text.c_str(), text.size()), pending.reasons[index]) ? 1 : 0;
}
} // namespace

void SetMetalTextCheckFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Folder = folder;
}

int CheckMetalTexts(const std::vector<core::string>& texts, std::string& reason)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        folder = s_Folder;
    }
    // Variants often share a text: each distinct unproven one is compiled once.
    std::vector<uint64_t> keys(texts.size());
    std::unordered_set<uint64_t> queued;
    PendingChecks pending{&texts, {}, {}, {}};
    for (size_t i = 0; i < texts.size(); ++i)
    {
        keys[i] = TextKey(texts[i]);
        // The insert runs only for unproven texts and fails on a repeat. Unproven texts A, B, A
        // give the indices 0 and 1.
        if (!IsProven(keys[i], folder) && queued.insert(keys[i]).second)
            pending.indices.push_back(i);
    }
    // Sized before any job starts, so the arrays do not move while workers write to them.
    pending.reasons.resize(pending.indices.size());
    pending.passed.resize(pending.indices.size());
    const unsigned count = static_cast<unsigned>(pending.indices.size());
    if (count > 1 && JobSystemExists())
    {
        JobTicket ticket;
        ScheduleParallelFor(ticket, CheckOne, &pending, static_cast<int>(count));
        // The jobs point at pending on this stack frame, so the function must not go on before
        // they end.
        WaitForJobs(ticket);
    }
    else
    {
        for (unsigned i = 0; i < count; ++i)
            CheckOne(&pending, i);
    }

    // The indices ascend, so the first failed slot is also the lowest text index. Texts that
    // passed are stored even when another failed, and reason is left untouched when none did.
    int firstFailure = -1;
    for (unsigned i = 0; i < count; ++i)
    {
        const size_t index = pending.indices[i];
        if (pending.passed[i] != 0)
            StoreProof(keys[index], folder);
        else if (firstFailure < 0)
        {
            firstFailure = static_cast<int>(index);
            reason = pending.reasons[i];
        }
    }
    return firstFailure;
}

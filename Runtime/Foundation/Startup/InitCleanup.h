#pragma once

#include <cstdint>

using InitCleanupCallback = void (*)(void* userData);

constexpr int kMaxInitCleanupEntries = 400;

struct InitCleanupEntry
{
    int32_t order;
    void* userData;
    InitCleanupCallback init;
    InitCleanupCallback cleanup;
    bool done;
};

// A fixed array of entries in static storage: registration allocates nothing and works before the
// memory manager exists. Main thread only. The process has one (Global); tests may make their own.
class InitCleanupRegistry
{
public:
    constexpr InitCleanupRegistry() = default;
    InitCleanupRegistry(const InitCleanupRegistry&) = delete;
    InitCleanupRegistry& operator=(const InitCleanupRegistry&) = delete;

    static InitCleanupRegistry& Global();

    // A full registry ends the process at once with status -1, without a message: registration runs
    // before logging is available.
    void Add(InitCleanupCallback init, InitCleanupCallback cleanup, int order, void* userData);
    // Sorts by order (equal orders in no promised order), then runs each pending init callback once.
    // Entries added by a running init callback run in the same pass, after the sorted ones.
    void RunInit();
    // From the last array entry to the first, whether or not its init callback ran.
    void RunCleanup();

    int GetCount() const { return m_Count; }
    const InitCleanupEntry& GetEntry(int index) const { return m_Entries[index]; }

private:
    void SortByOrder();

    InitCleanupEntry m_Entries[kMaxInitCleanupEntries] = {};
    int32_t m_Count = 0;
};

// The process registry's operations.
void AddInitCleanupCallbacks(InitCleanupCallback init, InitCleanupCallback cleanup, int order, void* userData);
// Called twice during start-up; the second call runs only entries that have not run yet.
void RunInitCallbacks();
void RunCleanupCallbacks();

// One per source unit, constructed by its static initialiser.
class InitCleanupRegistrar
{
public:
    InitCleanupRegistrar(InitCleanupCallback init, InitCleanupCallback cleanup, int order = 0, void* userData = nullptr)
    {
        AddInitCleanupCallbacks(init, cleanup, order, userData);
    }
};

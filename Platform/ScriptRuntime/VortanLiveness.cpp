/*
 * Finds the managed objects reachable from given roots and hands those of a filter class to a
 * callback in batches. Begin allocates a state and calls the world-stop hook, the two From
 * functions feed roots to one depth-first walk, and End sends the last batch, calls the
 * world-start hook and frees the state. The visited set lives in that state, so an object
 * reachable from several roots is reported once between Begin and End.
 */
#include <unordered_set>
#include <vector>

#define GC_THREADS
#include <gc/gc.h>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

// The reachability walk: from the given roots, every word of every managed object reached is looked at
// (as the collector itself would), and objects of the filter class are reported in batches.
struct VortanLivenessState
{
    VortanClass* filter;
    int maxCount;
    VortanLivenessReport report;
    void* userData;
    VortanLivenessHook onWorldStart;
    std::unordered_set<const void*> visited;
    std::vector<System::Object*> batch;
    // An explicit stack in place of recursion, so a long chain of objects does not deepen the
    // native stack.
    std::vector<System::Object*> pending;
};

namespace
{
void Flush(VortanLivenessState& state)
{
    if (!state.batch.empty() && state.report != nullptr)
        state.report(state.batch.data(), static_cast<int>(state.batch.size()), state.userData);
    state.batch.clear();
}

// Strings and arrays of scalars hold no references.
bool MayHoldReferences(const VortanClass* klass)
{
    if (klass == System::String::StaticClass() || klass->primitive || klass->kind == kVortanClassEnum)
        return false;
    // The second test covers String[]: a string holds no references, yet the array is made of
    // pointers to strings. An int[] fails both tests and is not scanned.
    if (klass->kind == kVortanClassArray)
        return MayHoldReferences(klass->elementClass) || !klass->elementClass->IsValueType();
    return true;
}

void Walk(VortanLivenessState& state, System::Object* root)
{
    if (!VortanIsManagedObject(root))
        return;
    state.pending.push_back(root);
    while (!state.pending.empty())
    {
        System::Object* object = state.pending.back();
        state.pending.pop_back();
        // An object can be pushed twice before its first visit, as when two fields hold it; the
        // insert lets the first pop through and drops the rest, which also ends cycles.
        if (!state.visited.insert(object).second)
            continue;
        VortanClass* klass = object->m_VortanClass;
        if (state.filter == nullptr || VortanClassIsSubclassOf(klass, state.filter, true))
        {
            state.batch.push_back(object);
            if (static_cast<int>(state.batch.size()) >= state.maxCount)
                Flush(state);
        }
        if (!MayHoldReferences(klass))
            continue;
        void* const* words = reinterpret_cast<void* const*>(object);
        const size_t count = GC_size(object) / sizeof(void*);
        for (size_t i = 1; i < count; ++i) // word 0 is the class pointer
        {
            // The words are untyped, so plain numbers turn up as well as pointers; a word is
            // followed only if it passes the managed-object test.
            if (words[i] != nullptr && state.visited.count(words[i]) == 0 && VortanIsManagedObject(words[i]))
                state.pending.push_back(static_cast<System::Object*>(words[i]));
        }
    }
}
} // namespace

VortanLivenessState* VortanApiLivenessBegin(VortanClass* filter, int maxCount, VortanLivenessReport report,
                                            void* userData, VortanLivenessHook onWorldStop,
                                            VortanLivenessHook onWorldStart)
{
    VortanLivenessState* state = new VortanLivenessState;
    state->filter = filter;
    state->maxCount = maxCount > 0 ? maxCount : 1;
    state->report = report;
    state->userData = userData;
    state->onWorldStart = onWorldStart;
    if (onWorldStop != nullptr)
        onWorldStop(userData);
    return state;
}

void VortanApiLivenessFromRoot(System::Object* root, VortanLivenessState* state)
{
    if (state != nullptr && root != nullptr)
        Walk(*state, root);
}

void VortanApiLivenessFromStatics(VortanLivenessState* state)
{
    if (state == nullptr)
        return;
    for (VortanClass* klass : VortanAllClasses())
    {
        if (klass->fields == nullptr)
            continue;
        for (VortanField* field : *klass->fields)
        {
            // Without an address there is nothing to read, and a static of value type holds its
            // data in place rather than an object pointer to start from.
            if (field->staticAddress == nullptr || field->type->klass->IsValueType())
                continue;
            Walk(*state, *static_cast<System::Object**>(field->staticAddress));
        }
    }
}

void VortanApiLivenessEnd(VortanLivenessState* state)
{
    if (state == nullptr)
        return;
    // With a maxCount of 100 and 250 matches, the walks have sent two batches of 100 and this
    // sends the last 50, before the world-start hook runs.
    Flush(*state);
    if (state->onWorldStart != nullptr)
        state->onWorldStart(state->userData);
    delete state;
}

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// The rules between components on one game object: which classes a component needs beside it, which
// it may not share the game object with, and which classes may appear more than once. A rule stated
// for a class holds for every class derived from it when the tables are built (on the first query,
// after the classes are numbered; never rebuilt). Lists are ascending, without duplicates; an id
// without class has empty lists. Main thread.
// A short ascending list of class ids (the rules give no class more than a handful).
struct ClassIDList
{
    static constexpr int kCapacity = 8;

    int32_t count = 0;
    int32_t ids[kCapacity] = {};

    const int32_t* begin() const { return ids; }
    const int32_t* end() const { return ids + count; }
    bool Contains(int32_t classID) const;
    // Keeps the list sorted; a duplicate or a full list adds nothing.
    void Insert(int32_t classID);
};

class ComponentRequirements
{
public:
    static constexpr int kMaxRulesPerClass = 4;

    explicit ComponentRequirements(MemoryLabel label);

    const ClassIDList& GetRequiredClassIDs(int classID);
    const ClassIDList& GetConflictingClassIDs(int classID);
    // Exact ids: a derived class is not covered by its base.
    bool IsMultipleAllowed(int classID);

private:
    struct Entry
    {
        int32_t classID;
        ClassIDList required;
        ClassIDList conflicts;
    };

    void BuildIfNeeded();
    Entry& EntryFor(int classID);
    const Entry* FindEntry(int classID) const;
    void EnterRule(int classID, int otherClassID, bool conflict);

    bool m_Built = false;
    dynamic_array<Entry> m_Entries; // sorted by class id once built
    ClassIDList m_Empty;
};

// The process tables: allocated by the module's init callback (or on first use), freed by its cleanup.
ComponentRequirements& GetComponentRequirements();

// Copies the conflict list of classID into result (cleared first).
void GetConflictingClassIDs(int classID, dynamic_array<int32_t>& result);

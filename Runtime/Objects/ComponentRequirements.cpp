/*
 * Turns two constant rule tables into sorted lists of required and conflicting classes per
 * component class, and answers queries from them. The first requirement or conflict query triggers
 * the build: EnterRule spreads each rule over the derived classes, EntryFor finds or appends their
 * entries, and a final sort by class id makes the binary search in FindEntry possible. One
 * process-wide instance is created by the init callback or by GetComponentRequirements, whichever
 * runs first. The test for multiple components reads its own array and needs no build.
 */
#include "Runtime/Objects/ComponentRequirements.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
using namespace ClassID;

struct Rule
{
    int classID;
    // Slots left out of an initializer are zero, so the kTextMesh requirement row holds two
    // classes followed by two kNone slots, which the build skips.
    int others[ComponentRequirements::kMaxRulesPerClass];
};

// Unused slots of a rule hold 0, which names no component class.
constexpr int kNone = 0;

constexpr Rule kRequirementRules[] = {
    {kRenderer, {kTransform}},
    {kMeshFilter, {kTransform}},
    {kParticleSystem, {kTransform}},
    {kParticleSystemRenderer, {kTransform}},
    {kCamera, {kTransform}},
    {kLight, {kTransform}},
    {kSpriteRenderer, {kTransform}},
    {kRigidbody, {kTransform}},
    {kCollider2D, {kTransform}},
    {kGUIElement, {kTransform}},
    {kAudioSource, {kTransform}},
    {kAudioListener, {kTransform}},
    {kCollider, {kTransform}},
    {kTextMesh, {kTransform, kMeshRenderer}},
    {kFlareLayer, {kCamera}},
    {kGUILayer, {kCamera}},
    {kCanvas, {kRectTransform}},
    {kCloth, {kTransform, kSkinnedMeshRenderer}},
};

// A conflict is not mirrored by the build: EnterRule writes only to the lists of the row's own
// class and its derived classes. Each pair therefore stands under both classes, as kRigidbody with
// kCollider2D and kCollider2D with kRigidbody.
constexpr Rule kConflictRules[] = {
    {kMeshFilter, {kTextMesh, kSpriteRenderer}},
    {kTextMesh, {kMeshFilter}},
    {kMeshRenderer, {kSpriteRenderer}},
    {kSpriteRenderer, {kMeshFilter, kMeshRenderer}},
    {kRigidbody, {kCollider2D}},
    {kCollider, {kCollider2D}},
    {kCollider2D, {kRigidbody, kCollider}},
};

constexpr int kMultipleAllowed[] = {kAudioSource, kVortanBehaviour, kNetworkView, kBoxCollider,
                                    kSphereCollider, kCapsuleCollider, kMeshCollider};

ComponentRequirements* g_Requirements = nullptr;

void CreateRequirements(void*)
{
    // The null test lets the init callback and GetComponentRequirements both call this without
    // replacing an existing instance.
    if (g_Requirements == nullptr)
        g_Requirements = TAVIX_NEW(ComponentRequirements, MemoryLabel::Resource, MemoryLabel::Resource);
}

void DestroyRequirements(void*)
{
    TAVIX_DELETE(g_Requirements, MemoryLabel::Resource);
    // Back to null, so that a later GetComponentRequirements creates a new instance instead of
    // using the freed one.
    g_Requirements = nullptr;
}

InitCleanupRegistrar s_RequirementsRegistrar(CreateRequirements, DestroyRequirements, 0);

} // namespace

bool ClassIDList::Contains(int32_t classID) const
{
    // The binary search relies on the ascending order that Insert maintains.
    return std::binary_search(begin(), end(), classID);
}

void ClassIDList::Insert(int32_t classID)
{
    if (Contains(classID) || count >= kCapacity)
        return;
    int32_t index = count++;
    // Moves larger ids up one place to open a gap. Inserting 20 into 10, 30, 40 shifts 40 and then
    // 30, stops at 10 and leaves index 1 free for the new id.
    for (; index > 0 && ids[index - 1] > classID; --index)
        ids[index] = ids[index - 1];
    ids[index] = classID;
}

ComponentRequirements::ComponentRequirements(MemoryLabel label) : m_Entries(label)
{
}

// Searches linearly because the entries are still unsorted during the build. An append may move
// the array, so a returned reference holds only until the next call; EnterRule fetches a new one
// for each id.
ComponentRequirements::Entry& ComponentRequirements::EntryFor(int classID)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.classID == classID)
            return entry;
    }
    Entry entry;
    entry.classID = classID;
    m_Entries.push_back(entry);
    return m_Entries.back();
}

const ComponentRequirements::Entry* ComponentRequirements::FindEntry(int classID) const
{
    // lower_bound gives the first entry whose id is not smaller, which may belong to another
    // class. With entries 10, 20 and 40, a query for 30 lands on 40, and the equality test turns
    // that into null.
    const Entry* found = std::lower_bound(m_Entries.begin(), m_Entries.end(), classID,
                                          [](const Entry& entry, int id) { return entry.classID < id; });
    return found != m_Entries.end() && found->classID == classID ? found : nullptr;
}

// The rule's class and every class registered below it take the other class into their list.
void ComponentRequirements::EnterRule(int classID, int otherClassID, bool conflict)
{
    dynamic_array<int32_t> derived(MemoryLabel::TempAlloc);
    GetTypeRegistry().CollectDerivedClassIDs(classID, derived, false);
    for (int32_t id : derived)
    {
        Entry& entry = EntryFor(id);
        (conflict ? entry.conflicts : entry.required).Insert(otherClassID);
    }
}

void ComponentRequirements::BuildIfNeeded()
{
    if (m_Built)
        return;
    // Stays set from here on, so a class registered after the first query gets no entry and its
    // lists read as empty.
    m_Built = true;
    m_Entries.clear();
    for (const Rule& rule : kRequirementRules)
        for (int other : rule.others)
            if (other != kNone)
                EnterRule(rule.classID, other, false);
    for (const Rule& rule : kConflictRules)
        for (int other : rule.others)
            if (other != kNone)
                EnterRule(rule.classID, other, true);
    std::sort(m_Entries.begin(), m_Entries.end(), [](const Entry& a, const Entry& b) { return a.classID < b.classID; });
}

const ClassIDList& ComponentRequirements::GetRequiredClassIDs(int classID)
{
    BuildIfNeeded();
    const Entry* entry = FindEntry(classID);
    // The entries no longer change after the build, so the returned reference holds as long as
    // this object lives.
    return entry != nullptr ? entry->required : m_Empty;
}

const ClassIDList& ComponentRequirements::GetConflictingClassIDs(int classID)
{
    BuildIfNeeded();
    const Entry* entry = FindEntry(classID);
    return entry != nullptr ? entry->conflicts : m_Empty;
}

bool ComponentRequirements::IsMultipleAllowed(int classID)
{
    return std::find(std::begin(kMultipleAllowed), std::end(kMultipleAllowed), classID) != std::end(kMultipleAllowed);
}

ComponentRequirements& GetComponentRequirements()
{
    CreateRequirements(nullptr);
    return *g_Requirements;
}

void GetConflictingClassIDs(int classID, dynamic_array<int32_t>& result)
{
    const ClassIDList& conflicts = GetComponentRequirements().GetConflictingClassIDs(classID);
    result.assign(conflicts.begin(), conflicts.end());
}

/*
 * Fills and publishes the per-module records of class and method pointers. An accessor returns the
 * published record; when it finds a null pointer it builds one, then registers that record's
 * builder and reset. A build expands the module's table into one lookup per entry and swaps the
 * new record in, keeping the replaced one in a retired list. A rebuild run repeats this for the
 * registered records. A reset run frees current and retired records and empties both lists, so the
 * next access starts over. Builds, rebuilds and resets belong on the main thread.
 */
#include "Runtime/Vortan/ScriptingClassCaches.h"

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Vortan/ScriptingLookup.h"

namespace
{
// The tables name no assembly, so the four helpers below search in this one only.
constexpr const char* kEngineAssembly = "TavixEngine.dll";

// Holds builders in order of first access, not in table order, because an accessor registers a
// record only after building it.
FixedCallbackList g_RebuildList;
FixedCallbackList g_ResetList;

// The names of these four helpers are pasted together by the lookup macros from the last word of a
// table entry, so renaming one breaks the expansion. This one serves CLASS entries marked
// Required, whose absence is logged.
ScriptingClass* LookupRequiredClass(const char* namespaze, const char* name)
{
    return RequireScriptingClass(kEngineAssembly, namespaze, name);
}
// Serves CLASS entries marked Optional: a missing class leaves a null member and no message.
ScriptingClass* LookupOptionalClass(const char* namespaze, const char* name)
{
    return LookupScriptingClass(kEngineAssembly, namespaze, name);
}
// Looks the class up by name itself, so a METHOD entry needs no CLASS entry for its class.
ScriptingMethod* LookupRequiredMethod(const char* namespaze, const char* className, const char* name)
{
    return RequireScriptingMethod(kEngineAssembly, namespaze, className, name);
}
ScriptingMethod* LookupOptionalMethod(const char* namespaze, const char* className, const char* name)
{
    return LookupScriptingMethod(kEngineAssembly, namespaze, className, name);
}

// Works only while a record holds nothing but object pointers, each the size of void*; a member of
// another type would make the quotient meaningless.
template <class Record>
constexpr size_t CountEntries()
{
    // With 8-byte pointers the physics record is 48 bytes, and 48 / 8 gives its 6 entries.
    return sizeof(Record) / sizeof(void*);
}
} // namespace

// Expects a local variable called record where the table is expanded. CLASS(color, "TavixEngine",
// "Color", Optional) becomes record->color = LookupOptionalClass("TavixEngine", "Color"); the
// semicolon comes from here, as table lines have none.
#define TAVIX_LOOKUP_CLASS(member, namespaze, name, lookup) record->member = Lookup##lookup##Class(namespaze, name);
#define TAVIX_LOOKUP_METHOD(member, namespaze, className, name, lookup)                                          \
    record->member = Lookup##lookup##Method(namespaze, className, name);

// One record: its process-wide pointer, a builder that publishes a fully built record (readers on other
// threads never see a half-filled one), a reset, and the accessor.
#define TAVIX_DEFINE_CLASS_RECORD(Record, TABLE)                                                                 \
    namespace                                                                                                    \
    {                                                                                                            \
    std::atomic<Record*> g_##Record{nullptr};                                                                    \
    dynamic_array<Record*>& Retired##Record()                                                                    \
    {                                                                                                            \
        static dynamic_array<Record*>* const s_Retired = new dynamic_array<Record*>(MemoryLabel::ScriptManager); \
        return *s_Retired;                                                                                       \
    }                                                                                                            \
    void Build##Record()                                                                                         \
    {                                                                                                            \
        Record* record = TAVIX_NEW(Record, MemoryLabel::ScriptManager);                                          \
        TABLE(TAVIX_LOOKUP_CLASS, TAVIX_LOOKUP_METHOD)                                                           \
        /* A replaced record stays valid for a reader that still holds it; only a reset frees it. */             \
        if (Record* replaced = g_##Record.exchange(record, std::memory_order_acq_rel))                           \
            Retired##Record().push_back(replaced);                                                               \
    }                                                                                                            \
    void Reset##Record()                                                                                         \
    {                                                                                                            \
        if (Record* record = g_##Record.exchange(nullptr, std::memory_order_acq_rel))                            \
            TAVIX_DELETE(record, MemoryLabel::ScriptManager);                                                    \
        for (Record* replaced : Retired##Record())                                                               \
            TAVIX_DELETE(replaced, MemoryLabel::ScriptManager);                                                  \
        Retired##Record().clear_dealloc();                                                                       \
    }                                                                                                            \
    }                                                                                                            \
    const Record& Get##Record()                                                                                  \
    {                                                                                                            \
        Record* record = g_##Record.load(std::memory_order_acquire);                                             \
        if (record == nullptr)                                                                                   \
        {                                                                                                        \
            Build##Record();                                                                                     \
            RegisterScriptingCacheCleanup(&Build##Record, &Reset##Record);                                       \
            record = g_##Record.load(std::memory_order_acquire);                                                 \
        }                                                                                                        \
        return *record;                                                                                          \
    }

// Each expansion defines the accessor declared in the header, with its pointer, builder and reset
// private to this file. A record declared there but not expanded here fails at link time.
TAVIX_DEFINE_CLASS_RECORD(CoreScriptingClasses, TAVIX_CORE_SCRIPTING_CLASSES)
TAVIX_DEFINE_CLASS_RECORD(AnimationScriptingClasses, TAVIX_ANIMATION_SCRIPTING_CLASSES)
TAVIX_DEFINE_CLASS_RECORD(PhysicsScriptingClasses, TAVIX_PHYSICS_SCRIPTING_CLASSES)
TAVIX_DEFINE_CLASS_RECORD(Physics2DScriptingClasses, TAVIX_PHYSICS2D_SCRIPTING_CLASSES)
TAVIX_DEFINE_CLASS_RECORD(AudioScriptingClasses, TAVIX_AUDIO_SCRIPTING_CLASSES)
TAVIX_DEFINE_CLASS_RECORD(IMGUIScriptingClasses, TAVIX_IMGUI_SCRIPTING_CLASSES)
TAVIX_DEFINE_CLASS_RECORD(TextScriptingClasses, TAVIX_TEXT_SCRIPTING_CLASSES)
TAVIX_DEFINE_CLASS_RECORD(CanvasScriptingClasses, TAVIX_CANVAS_SCRIPTING_CLASSES)

static_assert(CountEntries<CoreScriptingClasses>() == 129);
// The counts must change together with the tables. They catch an added or lost line, but not a
// renamed member or a wrong name string.
static_assert(CountEntries<AnimationScriptingClasses>() == 16);
static_assert(CountEntries<PhysicsScriptingClasses>() == 6);
static_assert(CountEntries<Physics2DScriptingClasses>() == 5);
static_assert(CountEntries<AudioScriptingClasses>() == 4);
static_assert(CountEntries<IMGUIScriptingClasses>() == 8);
static_assert(CountEntries<TextScriptingClasses>() == 6);
static_assert(CountEntries<CanvasScriptingClasses>() == 1);

// Both halves go in together, so a record that can be rebuilt can also be freed.
void RegisterScriptingCacheCleanup(ScriptingCacheCallback builder, ScriptingCacheCallback reset)
{
    g_RebuildList.Register(builder, nullptr, nullptr);
    g_ResetList.Register(reset, nullptr, nullptr);
}

// Records not accessed yet are not in the list and are not built here; their first access does the
// lookups. Each run retires one more record per module, and that memory is held until a reset.
void RebuildScriptingClassCaches()
{
    g_RebuildList.Invoke();
}

// Frees the current records too, so no reference from an accessor may be in use when this runs.
void ResetScriptingClassCaches()
{
    // Must come before the clearing: with an empty list no record would be freed.
    g_ResetList.Invoke();
    // The next access builds and registers again.
    g_RebuildList.Clear();
    // Left in place, a reset would be registered a second time by the next access.
    g_ResetList.Clear();
}

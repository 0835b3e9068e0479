/*
 * Turns curve descriptions into hashed bindings, and resolves those bindings to a memory address
 * or a custom binding object on a live component. Native and script fields are found through
 * property tables: an object is walked as a type tree, its animatable fields are flattened into
 * hash and offset entries, and the sorted result is kept for later binds. Native tables are cached
 * by class id, script tables by script class. Script tables are dropped when the script method
 * cache resets and are rebuilt on the next bind. The registry must exist before binding, because
 * the bind functions take it by reference.
 */
#include "Runtime/Animation/AnimationBindingRegistry.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"

namespace
{
constexpr int32_t kNoClassID = -1;
constexpr int32_t kScriptClassTypeCode = 0x12; // a field of a class type
constexpr size_t kPropertyTableHeaderBytes = 32;
constexpr size_t kPropertyTableAlignment = 16;
static_assert(sizeof(PropertyTable) == kPropertyTableHeaderBytes, "the entries follow a 32-byte header");
static_assert(sizeof(PropertyEntry) == 16, "a table entry is 16 bytes");

AnimationBindingRegistry* g_Registry = nullptr;

// Hashes the characters without the terminator. CollectAnimatableFields feeds the same CRC piece
// by piece, so both must keep the same begin, update and end steps or stored attributes would no
// longer match table entries.
uint32_t TextHash(const char* text)
{
    return Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text), std::strlen(text)));
}

void ClearScriptTablesCallback()
{
    ClearScriptPropertyTables();
}

// The first component of the class (or derived) on the game object; none for an unknown class.
Tavix::Component* FindComponentOfClass(GameObject& gameObject, int32_t classID)
{
    const TypeRecord* type = GetTypeRegistry().TypeRecordForClassID(classID);
    return type != nullptr ? gameObject.FindComponentOfType(type) : nullptr;
}

// The first behaviour whose script instance is of the script's class or a subclass of it.
VortanBehaviour* FindScriptBehaviour(GameObject& gameObject, int32_t scriptInstanceID)
{
    Object* script = FindRegisteredObject(scriptInstanceID);
    if (script == nullptr || !script->IsDerivedFrom(TypeOf<VortanScript>()))
        return nullptr;
    ScriptingClass* scriptClass = static_cast<VortanScript*>(script)->GetScriptClass();
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(TypeOf<VortanBehaviour>()))
            continue;
        auto* behaviour = static_cast<VortanBehaviour*>(component);
        ScriptingClass* klass = behaviour->GetClass();
        if (klass != nullptr && (klass == scriptClass || ScriptingClassHasParent(klass, scriptClass)))
            return behaviour;
    }
    return nullptr;
}

// Sorts a node into float, bool or unbound. The no-animate flag is tested first, so it wins even
// over a float type. A UInt8 counts as a bool only when its flags say so; other types, containers
// included, come back unbound, though the caller still descends into their children.
int32_t FieldKind(const TypeTreeIterator& node)
{
    const uint32_t flags = node.GetNode().m_MetaFlags;
    if ((flags & kDontAnimateFlag) != 0)
        return kBoundCurveUnbound;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBoundCurveFloatField;
    if (std::strcmp(type, "bool") == 0 || (std::strcmp(type, "UInt8") == 0 && (flags & kTreatByteAsBoolean) != 0))
        return kBoundCurveBoolField;
    return kBoundCurveUnbound;
}

// A direct script field of a class type naming an engine class other than Object and behaviours:
// its entry, else false.
bool ScriptReferenceEntry(ScriptingObject* instance, const char* name, uint32_t hash, PropertyEntry& entry)
{
    ScriptingField* field = ScriptingClassGetFieldByName(ScriptingObjectGetClass(instance), name);
    if (field == nullptr)
        return false;
    ScriptingType* type = ScriptingFieldGetType(field);
    if (type == nullptr || ScriptingTypeGetTypeCode(type) != kScriptClassTypeCode)
        return false;
    const TypeRecord* engineType = NativeTypeForScriptClass(ScriptingTypeGetClassOrElementClass(type));
    const int32_t classID = engineType != nullptr ? engineType->classID : kNoClassID;
    if (classID == kNoClassID || classID == ClassID::kObject || classID == ClassID::kVortanBehaviour)
        return false;
    const int32_t offset = ScriptingFieldGetOffset(field);
    if (offset <= 0)
        return false;
    // The class id stored here is what BindPropertyFromTable later returns as the value type of a
    // reference curve.
    entry = PropertyEntry{hash, offset, kBoundCurveObjectReference, classID};
    return true;
}

// Adds an entry for this node if it can be animated, then does the same for its children. crcState
// is the unfinished CRC of the dotted path so far and is passed by value, so each sibling
// continues from the parent's prefix. A child "x" under a top-level "m_Offset" is hashed as
// "m_Offset.x".
void CollectAnimatableFields(const TypeTreeIterator& node, ScriptingObject* scriptInstance, uint32_t crcState,
                             dynamic_array<PropertyEntry>& entries)
{
    // A top-level field arrives with the fresh CRC state and so gets no leading dot.
    if (crcState != Crc32Begin())
        crcState = Crc32Update(crcState, reinterpret_cast<const uint8_t*>("."), 1);
    const char* name = node.Name();
    crcState = Crc32Update(crcState, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
    const uint32_t hash = Crc32End(crcState);

    const int32_t offset = node.ByteOffset();
    // The -1 test has to come first: as an unsigned number -1 has every bit set and would pass for
    // a script offset.
    const bool inScript = offset != -1 && (static_cast<uint32_t>(offset) & kScriptFieldOffsetBit) != 0;
    // A script table takes only offsets marked as lying in the script instance, a native table
    // only unmarked ones, because each table is applied to a single base address.
    const bool candidate = offset != -1 && inScript == (scriptInstance != nullptr);
    const int32_t kind = FieldKind(node);
    PropertyEntry reference{};
    // The marker bit is stripped, leaving a plain byte offset to add to the base. Reference fields
    // are considered only directly below the root, since they are looked up by bare name on the
    // instance's class.
    if (candidate && kind != kBoundCurveUnbound)
        entries.push_back(PropertyEntry{hash, static_cast<int32_t>(static_cast<uint32_t>(offset) & ~kScriptFieldOffsetBit), kind, kNoClassID});
    else if (kind == kBoundCurveUnbound && scriptInstance != nullptr && node.Parent().GetNodeIndex() == 0 &&
             ScriptReferenceEntry(scriptInstance, name, hash, reference))
        // the runtime's offset: a reference's tree node records none of its own
        entries.push_back(reference);
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        CollectAnimatableFields(child, scriptInstance, crcState, entries);
}

// Clears the record but keeps the target, so a failed lookup still tells which object was reached.
void Unbind(Object* target, BoundCurve& out)
{
    out = BoundCurve{};
    out.target = target;
}
} // namespace

AnimationBindingRegistry* GetAnimationBindingRegistry()
{
    return g_Registry;
}

AnimationBindingRegistry& CreateAnimationBindingRegistry()
{
    if (g_Registry != nullptr)
        return *g_Registry;
    g_Registry = TAVIX_NEW(AnimationBindingRegistry, MemoryLabel::Animation);
    // Sized up front so that each valid binding type can index its slot directly; a null slot
    // means nothing is registered.
    g_Registry->bindings.resize_initialized(kMaxAnimationBindingTypes, nullptr);
    // One slot per native class id, filled by BindNativeProperty the first time that class is
    // bound.
    g_Registry->classTables.resize_initialized(kNativePropertyTableCount, nullptr);
    g_Registry->activeAttributeHash = TextHash("m_IsActive");
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Register(&ClearScriptTablesCallback, nullptr, nullptr);
    return *g_Registry;
}

void DestroyAnimationBindingRegistry()
{
    if (g_Registry == nullptr)
        return;
    // The callback goes first, then the tables, then the registry: ClearScriptPropertyTables
    // returns early once g_Registry is null, so clearing the pointer sooner would leak the script
    // tables. Custom binding objects are left alone, as they belong to whoever registered them.
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Unregister(&ClearScriptTablesCallback, nullptr);
    ClearScriptPropertyTables();
    for (PropertyTable* table : g_Registry->classTables)
        FreePropertyTable(table);
    TAVIX_DELETE(g_Registry, MemoryLabel::Animation);
    g_Registry = nullptr;
}

// Curves that are already bound do not point into these tables: BindPropertyFromTable copies the
// kind and computes the field address, so freeing a table leaves those records unchanged.
void ClearScriptPropertyTables()
{
    if (g_Registry == nullptr)
        return;
    for (PropertyTable* table : g_Registry->scriptTables)
        FreePropertyTable(table);
    g_Registry->scriptTables.clear();
}

// Does no range or duplicate check; bindingType must already be a valid index. Pairs are appended,
// and CreateGenericBinding tries them in that order.
void RegisterClassBinding(AnimationBindingRegistry& registry, int32_t classID, int32_t bindingType, IAnimationBinding* binding)
{
    registry.classBindings.push_back(AnimationBindingRegistry::ClassBinding{classID, bindingType});
    registry.bindings[size_t(bindingType)] = binding;
}

// Fills the binding with plain name hashes first, then tries to specialise it. If no muscle
// channel or custom binding claims the attribute, customType stays 0 and the bind functions take
// the native or script route.
void CreateGenericBinding(const AnimationBindingRegistry& registry, const char* path, int32_t classID, int32_t scriptInstanceID,
                          const char* attribute, bool isPPtrCurve, GenericBinding& outBinding)
{
    outBinding = GenericBinding{};
    outBinding.path = TextHash(path);
    outBinding.attribute = TextHash(attribute);
    outBinding.classID = static_cast<uint16_t>(classID);
    outBinding.script = scriptInstanceID;
    outBinding.isPPtrCurve = isPPtrCurve ? 1 : 0;
    // For a muscle curve the attribute field stops being a name hash and holds the channel index
    // instead; customType is what tells the two apart.
    if (classID == ClassID::kAnimator && !isPPtrCurve)
    {
        const int index = gaitmor::human::FindHumanChannelIndex(outBinding.attribute);
        if (index >= 0)
        {
            outBinding.attribute = static_cast<uint32_t>(index);
            outBinding.customType = kBoundCurveHumanMuscle;
            return;
        }
    }
    const TypeRegistry& types = GetTypeRegistry();
    if (classID < 0 || classID > types.GetHighestClassID())
        return;
    // The first pair that both covers the class, directly or through a base class, and accepts the
    // attribute wins, so registration order decides between overlapping bindings.
    for (const AnimationBindingRegistry::ClassBinding& pair : registry.classBindings)
    {
        IAnimationBinding* binding = registry.bindings[size_t(pair.bindingType)];
        if (binding == nullptr || !types.IsDerivedFromClassID(classID, pair.classID))
            continue;
        if (binding->GenerateBinding(attribute, isPPtrCurve, outBinding))
        {
            // Written after GenerateBinding, which receives the whole record and may change it.
            // Registered types are below 31, so the narrowing loses nothing.
            outBinding.customType = static_cast<uint8_t>(pair.bindingType);
            return;
        }
    }
}

// Returns the value type of the bound property, or kBoundValueNone. Not every route writes to out:
// the animator case answers float and leaves it as passed in, so the return value alone does not
// mean that valuePtr was set.
int BindFloatCurve(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    if (binding.customType != 0)
        return BindCustomProperty(registry, binding, transform, out);
    switch (binding.classID)
    {
        case ClassID::kVortanBehaviour:
            return BindScriptProperty(registry, binding, transform, out);
        case ClassID::kAnimator:
            // the curve drives an animator parameter
            return kBoundValueFloat;
        case ClassID::kGameObject:
            // the binding root's own game object cannot be switched off by its curves
            if (binding.attribute == registry.activeAttributeHash && binding.path != 0 && transform.GetGameObjectPtr() != nullptr)
            {
                out = BoundCurve{};
                out.kind = kBoundCurveActiveState;
                out.target = transform.GetGameObjectPtr();
                return kBoundValueBool;
            }
            return kBoundValueNone;
        default:
            return BindNativeProperty(registry, binding, transform, out);
    }
}

// References are bound only through custom bindings and script fields; for any other class the
// answer is none and out is untouched.
int BindPPtrCurve(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    if (binding.customType != 0)
        return BindCustomProperty(registry, binding, transform, out);
    if (binding.classID == ClassID::kVortanBehaviour)
        return BindScriptProperty(registry, binding, transform, out);
    return kBoundValueNone;
}

int BindScriptProperty(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    VortanBehaviour* behaviour = gameObject != nullptr ? FindScriptBehaviour(*gameObject, binding.script) : nullptr;
    ScriptingObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
    {
        Unbind(nullptr, out);
        return kBoundValueNone;
    }
    // Tables are keyed by the instance's own class, not the script named in the binding.
    // FindScriptBehaviour also accepts subclasses, and a subclass has fields of its own, so it
    // needs a separate table.
    ScriptingClass* klass = behaviour->GetClass();
    PropertyTable* table = nullptr;
    // A class has at most one table here, because one is added only when this search finds none.
    for (PropertyTable* candidate : registry.scriptTables)
        if (candidate->scriptClass == klass)
            table = candidate;
    if (table == nullptr)
    {
        table = BuildPropertyTable(binding.classID, instance, klass, *behaviour);
        registry.scriptTables.push_back(table);
    }
    // The target is the engine-side behaviour, while the offsets count from the script instance,
    // so the two are passed separately.
    return BindPropertyFromTable(*table, binding, behaviour, instance, out);
}

int BindNativeProperty(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    const int32_t classID = binding.classID;
    GameObject* gameObject = transform.GetGameObjectPtr();
    // Class ids from kNativePropertyTableCount upwards have no slot in classTables and must be
    // turned away before the indexing below.
    if (classID >= kNativePropertyTableCount || gameObject == nullptr)
        return kBoundValueNone;
    Tavix::Component* component = FindComponentOfClass(*gameObject, classID);
    if (component == nullptr)
        return kBoundValueNone;
    // Taken by reference so that a newly built table is stored in the registry's slot and reused
    // by later binds.
    PropertyTable*& table = registry.classTables[size_t(classID)];
    if (table == nullptr)
        table = BuildPropertyTable(classID, nullptr, nullptr, *component);
    return BindPropertyFromTable(*table, binding, component, component, out);
}

int BindCustomProperty(const AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& transform, BoundCurve& out)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr || binding.customType >= kMaxAnimationBindingTypes)
        return kBoundValueNone;
    Object* component = binding.classID == ClassID::kVortanBehaviour
                            ? static_cast<Object*>(FindScriptBehaviour(*gameObject, binding.script))
                            : static_cast<Object*>(FindComponentOfClass(*gameObject, binding.classID));
    IAnimationBinding* custom = registry.bindings[binding.customType];
    if (component == nullptr || custom == nullptr)
        return kBoundValueNone;
    // Filled in a local record so that out keeps its old content when the binding does not know
    // the property. GetBindingType writes the property index into the record and returns the value
    // type, which for a reference is a class id.
    BoundCurve record;
    record.kind = binding.customType;
    record.binding = custom;
    record.target = component;
    const int valueType = custom->GetBindingType(component, binding, record.index);
    if (valueType != kBoundValueNone)
        out = record;
    return valueType;
}

// Finds the attribute's hash by binary search, which relies on the order BuildPropertyTable sorted
// the entries into. base must be the start of the memory the offsets were measured in.
int BindPropertyFromTable(const PropertyTable& table, const GenericBinding& binding, Object* target, void* base, BoundCurve& out)
{
    const PropertyEntry* begin = table.entries;
    const PropertyEntry* end = table.entries + table.count;
    const PropertyEntry* found = std::lower_bound(begin, end, binding.attribute,
                                                  [](const PropertyEntry& entry, uint32_t hash) { return entry.hash < hash; });
    Unbind(target, out);
    if (found == end || found->hash != binding.attribute)
        return kBoundValueNone;
    // The kind of curve and the kind of field must agree. A float curve on a reference field, or a
    // reference curve on a bool field, stays at none even though the hash was found.
    int valueType = kBoundValueNone;
    if (binding.isPPtrCurve == 0 && found->kind == kBoundCurveBoolField)
        valueType = kBoundValueBool;
    else if (binding.isPPtrCurve == 0 && found->kind == kBoundCurveFloatField)
        valueType = kBoundValueFloat;
    else if (binding.isPPtrCurve != 0 && found->kind == kBoundCurveObjectReference)
        valueType = found->classID;
    if (valueType == kBoundValueNone)
        return kBoundValueNone;
    // With an entry offset of 48 and a base at 0x1000, for example, the curve writes at 0x1030.
    out.valuePtr = static_cast<uint8_t*>(base) + found->offset;
    out.kind = found->kind;
    return valueType;
}

void GenerateBehaviourTypeTree(VortanBehaviour& behaviour, TypeTree& tree)
{
    ScriptingObject* instance = behaviour.GetInstance();
    ScriptingClass* klass = behaviour.GetScriptClass();
    const TypeRecord* type = behaviour.GetType();
    // The builder is given the native object as its first address range and, below, the script
    // instance as its second, so that fields from both blocks of memory can be given offsets in
    // one tree.
    TypeTreeBuilder builder(0, tree, &behaviour, type->size);
    if (instance != nullptr && klass != nullptr)
        builder.SetSecondRange(instance, ScriptingClassGetInstanceSize(klass));
    builder.BeginTransfer("Base", type->className, &behaviour, kNoTransferMetaFlags);
    behaviour.VirtualTransfer(builder);
    builder.EndTransfer();
}

// Builds the table from a live object and returns it as one allocation, header first and entries
// right behind it. With three entries that is 32 + 3 * 16 = 80 bytes. The caller keeps the table
// and releases it with FreePropertyTable.
PropertyTable* BuildPropertyTable(int32_t classID, ScriptingObject* scriptInstance, ScriptingClass* scriptClass, Object& object)
{
    TypeTree tree(MemoryLabel::TypeTree);
    if (scriptInstance != nullptr && object.IsDerivedFrom(TypeOf<VortanBehaviour>()))
        GenerateBehaviourTypeTree(static_cast<VortanBehaviour&>(object), tree);
    else
        GenerateTypeTree(object, tree, 0);
    dynamic_array<PropertyEntry> entries(MemoryLabel::TempAlloc);
    // Starts at the root's children, so the root's own name never becomes part of a hashed path.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        CollectAnimatableFields(child, scriptInstance, Crc32Begin(), entries);
    // Needed by the binary search in BindPropertyFromTable.
    std::sort(entries.begin(), entries.end(), [](const PropertyEntry& a, const PropertyEntry& b) { return a.hash < b.hash; });

    void* block = TAVIX_MALLOC_ALIGNED(MemoryLabel::Animation, kPropertyTableHeaderBytes + entries.size() * sizeof(PropertyEntry),
                                       kPropertyTableAlignment);
    auto* table = static_cast<PropertyTable*>(block);
    table->scriptClass = scriptClass;
    table->classID = classID;
    table->count = entries.size();
    table->entries = reinterpret_cast<PropertyEntry*>(static_cast<uint8_t*>(block) + kPropertyTableHeaderBytes);
    // With no entries the pointer sits at the end of the block and must not be read; a count of 0
    // keeps lookups from doing so.
    if (!entries.empty())
        std::memcpy(table->entries, entries.data(), entries.size() * sizeof(PropertyEntry));
    return table;
}

// A single free is enough because the entries share the header's block. Null is accepted since
// class slots that were never bound are still empty.
void FreePropertyTable(PropertyTable* table)
{
    if (table != nullptr)
        TAVIX_FREE(MemoryLabel::Animation, table);
}

bool IsHumanoidMuscleBinding(const GenericBinding& binding)
{
    // When this holds, the attribute is a muscle channel index and must not be compared with name
    // hashes.
    return binding.classID == ClassID::kAnimator && binding.customType == kBoundCurveHumanMuscle;
}

/*
 * Ties the curves of the clips an Animation component plays to the fields and objects they drive,
 * then blends and writes their values at each sample. RebindCurves gathers the distinct curves of
 * all states, resolves each to a record in m_BoundCurves and gives each state a table of curve
 * pointers with the same indexes. SampleAndApply rebinds and sorts when flagged, picks the
 * contributing states, blends record by record, adds the additive states on top and last carries
 * out the activity changes it held back. Records hold raw addresses, so destroy events of their
 * targets make the next sample drop the binding first.
 */
#include "Runtime/Animation/LegacyCurveBinding.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
constexpr uint32_t kTransformCurveSalt = 4;
// A state at or below this weight takes no part in blending, and a total at or below it normalises
// to zero weights.
constexpr float kWeightEpsilon = 0.0001f;
constexpr float kQuaternionEpsilon = 0.00001f;
constexpr float kDegreesToRadians = 0.017453292f;
// Sends OnAfterLoad to a component whose fields were animated.
constexpr unsigned kAnimatedFieldsAfterLoadMode = kAfterLoadPropertyWrite;
// A transform written with m_AnimatePhysics tells physics too.
constexpr uint32_t kTransformChangedForPhysics = 32;
// Weight arrays larger than this come from the heap.
constexpr int kStackWeightCount = 499;
// Must be a power of two: the identifier set finds a slot with hash & (size - 1) and only ever
// doubles the size.
constexpr uint32_t kFirstBucketCount = 32;
constexpr uint32_t kReservedIdentifiers = 1024;

// These four stand in for attribute names in identifiers of the clip's typed curve lists, which
// store only a path. A float curve may carry the same text, hence the shape kept beside it.
const char* const kRotationAttribute = "m_LocalRotation";
const char* const kEulerAttribute = "m_LocalEuler";
const char* const kPositionAttribute = "m_LocalPosition";
const char* const kScaleAttribute = "m_LocalScale";

// Shifts in four bits per character and folds the top four bits back into bits 4 to 7, so the
// result stays below 2^28. Bytes from 0x80 up are added as negative numbers. For "ab": 0x61, then
// 0x610 + 0x62 = 0x672.
uint32_t ElfHash(const char* text)
{
    uint32_t hash = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        hash = (hash << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
        const uint32_t high = hash & 0xF0000000u;
        if (high != 0)
            hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

// What a curve of the identifier holds; a table entry is only filled from a curve of the same shape.
enum CurveShape : uint8_t
{
    // The shape stands for the type behind a curve's void pointer: AnimationCurve here,
    // AnimationCurveVector3 and AnimationCurveQuaternion for the next two.
    kShapeFloat,
    kShapeVector3,
    kShapeQuaternion,
};

// Names one animated property. path and attribute are borrowed from the clip's strings or the
// constants above, so an identifier must not outlive the clip's curves.
struct CurveIdentifier
{
    const char* path;
    const char* attribute;
    int32_t classID;
    int32_t script;
    uint32_t hash;
    CurveShape shape;
    int32_t boundIndex; // -1 once compaction dropped it
};

// Open addressing over a power-of-two table, probing by increasing steps; entries keep their
// insertion order, which is their bound index.
class CurveIdentifierSet
{
public:
    // A bucket holds an entry's index, or -1 when empty.
    CurveIdentifierSet() : m_Buckets(kFirstBucketCount, -1) { m_Entries.reserve(kReservedIdentifiers); }

    // The entry equal to id, inserted when new.
    CurveIdentifier& Insert(const CurveIdentifier& id)
    {
        if (CurveIdentifier* found = Find(id))
            return *found;
        // At most half the buckets are filled, so a probe always meets an empty one and ends. With
        // 32 buckets the 17th entry makes the table grow: (16 + 1) * 2 = 34.
        if ((m_Entries.size() + 1) * 2 > m_Buckets.size())
            Grow();
        m_Entries.push_back(id);
        m_Entries.back().boundIndex = static_cast<int32_t>(m_Entries.size() - 1);
        Place(static_cast<int32_t>(m_Entries.size() - 1));
        return m_Entries.back();
    }
    // Equality covers hash, class, script and both strings but not the shape. A float curve and a
    // vector curve of the same name therefore share the entry of whichever came first, and callers
    // compare the shape themselves.
    CurveIdentifier* Find(const CurveIdentifier& id)
    {
        const uint32_t mask = static_cast<uint32_t>(m_Buckets.size()) - 1;
        uint32_t slot = id.hash & mask;
        // The steps 1, 2, 3 give offsets 1, 3, 6 from the first slot; in a power-of-two table such
        // a sequence reaches every slot before it repeats.
        for (uint32_t step = 1; m_Buckets[slot] >= 0; ++step)
        {
            CurveIdentifier& entry = m_Entries[size_t(m_Buckets[slot])];
            if (entry.hash == id.hash && entry.classID == id.classID && entry.script == id.script &&
                std::strcmp(entry.path, id.path) == 0 && std::strcmp(entry.attribute, id.attribute) == 0)
                return &entry;
            slot = (slot + step) & mask;
        }
        return nullptr;
    }
    std::vector<CurveIdentifier>& Entries() { return m_Entries; }

private:
    // Does not look for an equal entry: Insert has already done so, and Grow places entries known
    // to be distinct. It must probe exactly as Find does, or Find would stop at an empty slot too
    // early.
    void Place(int32_t index)
    {
        const uint32_t mask = static_cast<uint32_t>(m_Buckets.size()) - 1;
        uint32_t slot = m_Entries[size_t(index)].hash & mask;
        for (uint32_t step = 1; m_Buckets[slot] >= 0; ++step)
            slot = (slot + step) & mask;
        m_Buckets[slot] = index;
    }
    // Slots depend on the table size, so every entry is placed anew. Entries themselves do not
    // move, which keeps their bound indexes.
    void Grow()
    {
        m_Buckets.assign(m_Buckets.size() * 2, -1);
        for (size_t i = 0; i < m_Entries.size(); ++i)
            Place(static_cast<int32_t>(i));
    }

    std::vector<int32_t> m_Buckets;
    std::vector<CurveIdentifier> m_Entries;
};

// The bound index starts at -1; Insert sets the real one on its own copy.
CurveIdentifier MakeIdentifier(const char* path, const char* attribute, int classID, int32_t script, CurveShape shape)
{
    return CurveIdentifier{path, attribute, classID, script, LegacyCurveHash(path, attribute), shape, -1};
}

// Calls visit(identifier, curve pointer) for every curve of the clip.
template <class Visit>
void ForEachClipCurve(AnimationClip& clip, Visit&& visit)
{
    // The visitor also gets the curve's range. The pointers lead into the clip's own curve lists,
    // so a state's table filled from them holds only while those lists stay as they are. The fixed
    // order of the five lists decides the bound order.
    for (const QuaternionCurve& c : clip.GetRotationCurves())
        visit(MakeIdentifier(c.path.c_str(), kRotationAttribute, ClassID::kTransform, 0, kShapeQuaternion), &c.curve,
              c.curve.GetRange());
    for (const Vector3Curve& c : clip.GetEulerCurves())
        visit(MakeIdentifier(c.path.c_str(), kEulerAttribute, ClassID::kTransform, 0, kShapeVector3), &c.curve,
              c.curve.GetRange());
    for (const Vector3Curve& c : clip.GetPositionCurves())
        visit(MakeIdentifier(c.path.c_str(), kPositionAttribute, ClassID::kTransform, 0, kShapeVector3), &c.curve,
              c.curve.GetRange());
    for (const Vector3Curve& c : clip.GetScaleCurves())
        visit(MakeIdentifier(c.path.c_str(), kScaleAttribute, ClassID::kTransform, 0, kShapeVector3), &c.curve,
              c.curve.GetRange());
    for (const FloatCurve& c : clip.GetFloatCurves())
        visit(MakeIdentifier(c.path.c_str(), c.attribute.c_str(), c.classID, c.script, kShapeFloat), &c.curve,
              c.curve.GetRange());
}

// The kind an attribute of the transform gets and the curve shape it needs.
bool TransformAttributeKind(const char* attribute, uint32_t& kind, CurveShape& shape, uint32_t& channel)
{
    struct Entry
    {
        const char* attribute;
        uint32_t kind;
        CurveShape shape;
        uint32_t channel;
    };
    // Both rotation forms report the same channel, since both end in SetLocalRotation; the shape
    // tells whether the curve gives a quaternion or Euler angles.
    static const Entry kEntries[] = {
        {kPositionAttribute, AnimationBoundCurve::kLocalPosition, kShapeVector3, kTransformPositionChanged},
        {kScaleAttribute, AnimationBoundCurve::kLocalScale, kShapeVector3, kTransformScaleChanged},
        {kRotationAttribute, AnimationBoundCurve::kLocalRotation, kShapeQuaternion, kTransformRotationChanged},
        {kEulerAttribute, AnimationBoundCurve::kLocalEuler, kShapeVector3, kTransformRotationChanged},
    };
    for (const Entry& entry : kEntries)
    {
        if (std::strcmp(attribute, entry.attribute) == 0)
        {
            kind = entry.kind;
            shape = entry.shape;
            channel = entry.channel;
            return true;
        }
    }
    return false;
}

using TypeTreeCache = std::unordered_map<const TypeRecord*, TypeTree>;
// Keyed by type record, so objects of one class share a tree. Access takes no lock.
TypeTreeCache* g_TypeTrees = nullptr;

// The type tree of the object's class, built once and kept until the module stops.
const TypeTree& CachedTypeTree(Object& object)
{
    if (g_TypeTrees == nullptr)
        g_TypeTrees = TAVIX_NEW(TypeTreeCache, MemoryLabel::Animation);
    auto found = g_TypeTrees->find(object.GetType());
    if (found != g_TypeTrees->end())
        return found->second;
    // The reference stays good while other classes are added: an unordered_map does not move its
    // elements when it grows.
    TypeTree& tree = (*g_TypeTrees)[object.GetType()];
    GenerateTypeTree(object, tree, 0);
    return tree;
}

// A float, bool or reference field of object by its dotted path in tree.
bool BindFieldByPath(const TypeTree& tree, Object& object, uint8_t* scriptData, const char* attribute,
                     AnimationBoundCurve& record)
{
    // The record is written only once type and address are both settled, so a refusal leaves it as
    // it was. The address points into the live object and is good only as long as that object is.
    TypeTreeIterator field = tree.Root().FindChild(attribute);
    if (field.IsNull())
        return false;
    const char* type = field.Type();
    uint32_t kind = AnimationBoundCurve::kUnbound;
    if (std::strcmp(type, "float") == 0)
        kind = AnimationBoundCurve::kFloatField;
    else if (std::strcmp(type, "bool") == 0 ||
             (std::strcmp(type, "UInt8") == 0 && (field.GetNode().m_MetaFlags & kTreatByteAsBoolean) != 0))
        kind = AnimationBoundCurve::kBoolField;
    else if (std::strcmp(type, "PPtr<Material>") == 0)
        kind = AnimationBoundCurve::kMaterialReference;
    else if (std::strcmp(type, "PPtr<Sprite>") == 0)
        kind = AnimationBoundCurve::kSpriteReference;
    const int32_t offset = field.ByteOffset();
    // The -1 test has to come before the flag test below: -1 has all bits set and would pass for a
    // script field offset.
    if (kind == AnimationBoundCurve::kUnbound || offset == -1)
        return false;
    // The flag bit chooses the base: set, the remaining bits count from the script instance;
    // clear, the offset counts from the object itself.
    const uint32_t raw = static_cast<uint32_t>(offset);
    uint8_t* address;
    if ((raw & kScriptFieldOffsetBit) != 0)
    {
        // With no script instance its fields cannot be bound, while the behaviour's own fields
        // still can.
        if (scriptData == nullptr)
            return false;
        address = scriptData + (raw & ~kScriptFieldOffsetBit);
    }
    else
        address = reinterpret_cast<uint8_t*>(&object) + raw;
    record.targetValue = address;
    record.kind = kind;
    return true;
}

// A script behaviour's fields, the script instance's included, by a tree built for this binding.
bool BindScriptField(VortanBehaviour& behaviour, const char* attribute, AnimationBoundCurve& record)
{
    // The tree goes on return; the record keeps only the address worked out from it. The shared
    // cache is not used here, as its key is the type record and says nothing of the script.
    TypeTree tree(MemoryLabel::TypeTree);
    GenerateBehaviourTypeTree(behaviour, tree);
    return BindFieldByPath(tree, behaviour, reinterpret_cast<uint8_t*>(behaviour.GetInstance()), attribute, record);
}

// "[n]..." gives the material index n (false when it is not a non-negative int) and the text after the
// first "."; otherwise index 0 and the whole text.
bool SplitMaterialAttribute(const char* attribute, int& materialIndex, const char*& rest)
{
    // For "[2]._Color.r" the index is 2 and the rest "_Color.r". "[2]" alone fails for want of a
    // dot, and "[x]._Color" because no digits were read.
    materialIndex = 0;
    rest = attribute;
    if (attribute[0] != '[')
        return true;
    char* end = nullptr;
    const long index = std::strtol(attribute + 1, &end, 10);
    if (end == attribute + 1 || index < 0 || index > INT_MAX)
        return false;
    const char* dot = std::strchr(attribute, '.');
    if (dot == nullptr)
        return false;
    materialIndex = static_cast<int>(index);
    rest = dot + 1;
    return true;
}

// Takes "property", "property.component" or a scale or offset form, each with an optional material
// index in front. "[1]._Color.g" gives index 1, property "_Color" and component 1.
bool BindMaterialAttribute(Renderer& renderer, const char* attribute, AnimationBoundCurve& record)
{
    int materialIndex = 0;
    const char* rest = nullptr;
    if (!SplitMaterialAttribute(attribute, materialIndex, rest))
        return false;
    const char* dot = std::strchr(rest, '.');
    uint32_t kind = AnimationBoundCurve::kMaterialFloat;
    uint32_t component = 0;
    core::string property(rest);
    if (dot != nullptr)
    {
        // The property ends at the first dot, so in "_MainTex.offset.y" the suffix is "offset.y".
        property.assign(rest, size_t(dot - rest));
        const char* suffix = dot + 1;
        const size_t attributeLength = std::strlen(attribute);
        // Scale and offset share four components: scale x and y are 0 and 1, offset x and y are 2
        // and 3. Only a final 'x' picks the first of a pair, so "_MainTex.offset.y" gives 3.
        const bool endsInX = attributeLength > 0 && attribute[attributeLength - 1] == 'x';
        // Apart from 'r', only the first letter of the suffix decides.
        switch (suffix[0])
        {
            case 'x': component = 0; kind = AnimationBoundCurve::kMaterialVectorComponent; break;
            case 'y': case 'g': component = 1; kind = AnimationBoundCurve::kMaterialVectorComponent; break;
            case 'z': case 'b': component = 2; kind = AnimationBoundCurve::kMaterialVectorComponent; break;
            case 'w': case 'a': component = 3; kind = AnimationBoundCurve::kMaterialVectorComponent; break;
            case 'r':
                // "r" alone; longer words starting with r name nothing.
                if (suffix[1] != '\0')
                    return false;
                component = 0;
                kind = AnimationBoundCurve::kMaterialVectorComponent;
                break;
            case 's': component = endsInX ? 0 : 1; kind = AnimationBoundCurve::kMaterialScaleOffsetComponent; break;
            case 'o': component = endsInX ? 2 : 3; kind = AnimationBoundCurve::kMaterialScaleOffsetComponent; break;
            default: return false;
        }
    }
    const FastPropertyName name = ShaderPropertyID(property.c_str());
    // One word packs the base kind, the masked property id and, on top, the component, which
    // SetBoundFloatValue gets back with a plain shift. The id is also kept whole in propertyID,
    // the one used for writing.
    record.kind = kind | ((static_cast<uint32_t>(name.index) & AnimationBoundCurve::kPropertyMask) << AnimationBoundCurve::kPropertyShift) |
                  (component << AnimationBoundCurve::kComponentShift);
    record.propertyID = name.index;
    // Here targetValue is no address: it carries the material index and must not be dereferenced
    // for the material kinds.
    record.targetValue = reinterpret_cast<void*>(static_cast<intptr_t>(materialIndex));
    record.targetObject = &renderer;
    return true;
}

// The component of the class on the game object (a script behaviour of that script for class 114).
Tavix::Component* FindComponentForClass(GameObject& gameObject, int classID, int32_t script)
{
    // The first match in component order wins, and a component of a derived class matches too. A
    // script id of 0 accepts any script behaviour.
    const TypeRecord* type = GetTypeRegistry().TypeRecordForClassID(classID);
    if (type == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tavix::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component == nullptr || !component->IsDerivedFrom(type))
            continue;
        if (classID == ClassID::kVortanBehaviour && script != 0)
        {
            auto* behaviour = static_cast<VortanBehaviour*>(component);
            if (behaviour->GetScript().GetInstanceID() != script)
                continue;
        }
        return component;
    }
    return nullptr;
}

// Through the animation binding registry, else by the component's type tree.
bool BindOtherClass(GameObject& gameObject, const CurveIdentifier& id, AnimationBoundCurve& record)
{
    // Registered bindings come first, in binding type order, and the first that knows the
    // attribute takes it. Only when none does is the attribute looked up as a field, so a
    // registered property hides a field of the same name.
    Tavix::Component* component = FindComponentForClass(gameObject, id.classID, id.script);
    if (component == nullptr)
        return false;
    for (int bindingType = 0; bindingType < kMaxAnimationBindingTypes; ++bindingType)
    {
        if (GetAnimationBindingClassID(bindingType) != id.classID)
            continue;
        IAnimationBinding* binding = GetAnimationBinding(bindingType);
        GenericBinding generic;
        generic.classID = static_cast<uint16_t>(id.classID);
        generic.script = id.script;
        if (!binding->GenerateBinding(id.attribute, false, generic))
            continue;
        int32_t index = -1;
        // A negative type means that this binding refuses the property on this component; the
        // search goes on with the next.
        const int valueType = binding->GetBindingType(component, generic, index);
        if (valueType < 0)
            continue;
        // With a binding set, kind holds a value type and not one of the curve kinds. Code that
        // reads a record has to test binding before it trusts kind.
        record.kind = static_cast<uint32_t>(valueType);
        record.binding = binding;
        record.bound = BoundProperty{index, component};
        record.targetObject = component;
        return true;
    }
    if (id.classID == ClassID::kVortanBehaviour)
    {
        if (!BindScriptField(*static_cast<VortanBehaviour*>(component), id.attribute, record))
            return false;
    }
    else if (!BindFieldByPath(CachedTypeTree(*component), *component, nullptr, id.attribute, record))
        return false;
    record.targetObject = component;
    return true;
}

// Up to 499 weights fit the caller's stack array; 500 or more go into the caller's vector, which
// owns them and must live as long as the returned pointer is used.
float* StackOrHeapWeights(int count, float* stack, std::vector<float>& heap)
{
    if (count <= kStackWeightCount)
        return stack;
    heap.resize(size_t(count));
    return heap.data();
}

// Weights normalised by layer: each layer takes what the layers above left, in state order.
void NormalizeWeights(AnimationState* const* states, int count, float* weights)
{
    // Needs states of one layer to be adjacent. Take a first layer with one state of weight 0.25,
    // then a layer with two of weight 1. The first gets 0.25 and leaves 0.75; the second has sum 2
    // and factor 0.75 / 2, so each of its states gets 0.375, and the total is 1.
    float remaining = 1.0f;
    int groupStart = 0;
    float total = 0.0f;
    while (groupStart < count)
    {
        const int layer = states[groupStart]->GetLayer();
        int groupEnd = groupStart;
        float sum = 0.0f;
        while (groupEnd < count && states[groupEnd]->GetLayer() == layer)
            sum += states[groupEnd++]->GetWeight();
        // The floor of 1 keeps a weak layer from being scaled up: it takes just its own weight and
        // leaves the rest to later layers. Above 1 the layer's states share what remains.
        const float factor = remaining / std::max(sum, 1.0f);
        remaining = std::max(0.0f, remaining - sum * remaining);
        for (int i = groupStart; i < groupEnd; ++i)
        {
            weights[i] = states[i]->GetWeight() * factor;
            total += weights[i];
        }
        groupStart = groupEnd;
    }
    // The final division makes the weights add up to 1 even when the layers did not use
    // everything: a lone state of weight 0.25 ends at 1 and drives the property fully.
    for (int i = 0; i < count; ++i)
        weights[i] = total > kWeightEpsilon ? weights[i] / total : 0.0f;
}

Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    // Written as a negated comparison so that a NaN length also gives the identity.
    if (!(length >= kQuaternionEpsilon))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}

Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees)
{
    return EulerToQuaternion(degrees * kDegreesToRadians, kOrderZXY);
}

Quaternionf SampleRotation(const AnimationBoundCurve& record, const void* curve, float time)
{
    // Euler curves are interpolated in degrees and converted afterwards. The casts rely on
    // RebindCurves having entered only curves whose shape matches the record's.
    if (record.kind == AnimationBoundCurve::kLocalEuler)
        return EulerDegreesToQuaternion(static_cast<const AnimationCurveVector3*>(curve)->EvaluateClamp(time));
    return static_cast<const AnimationCurveQuaternion*>(curve)->EvaluateClamp(time);
}

// The reference pose that additive blending measures from; a curve without keys counts as the
// identity.
Quaternionf FirstKeyRotation(const AnimationBoundCurve& record, const void* curve)
{
    if (record.kind == AnimationBoundCurve::kLocalEuler)
    {
        const auto* euler = static_cast<const AnimationCurveVector3*>(curve);
        return EulerDegreesToQuaternion(euler->GetKeyCount() > 0 ? euler->GetKey(0).value : Vector3f(0.0f, 0.0f, 0.0f));
    }
    const auto* rotation = static_cast<const AnimationCurveQuaternion*>(curve);
    return rotation->GetKeyCount() > 0 ? rotation->GetKey(0).value : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// Writes the fields and flags of one pass and tells each written component once, when the pass moves on
// to another component and at its end.
class FieldWriteTracker
{
public:
    // Expects to be called before the value is written. When the target changes, the previous
    // component has had its whole run of writes and is told then. Records with a registered
    // binding, materials and activity are left out, as they are not written as raw fields.
    void Wrote(const AnimationBoundCurve& record)
    {
        if (record.binding != nullptr ||
            (record.kind != AnimationBoundCurve::kFloatField && record.kind != AnimationBoundCurve::kBoolField))
            return;
        // Only neighbouring records are merged: for targets A, B, A, component A is told twice.
        if (m_Last != nullptr && m_Last != record.targetObject)
            m_Last->OnAfterLoad(kAnimatedFieldsAfterLoadMode);
        m_Last = record.targetObject;
    }
    // Each pass must end with this call, or the last component written would not be told.
    void Finish()
    {
        if (m_Last != nullptr)
            m_Last->OnAfterLoad(kAnimatedFieldsAfterLoadMode);
        m_Last = nullptr;
    }

private:
    Object* m_Last = nullptr;
};

// Activity changes wait for the end of the pass: deactivating may stop this very component.
struct PendingActivity
{
    // An id rather than a pointer, because the object may be gone by the time the change is
    // carried out.
    int32_t gameObjectID;
    bool active;
};
// Points to a local list of SampleAndApply during its pass and is null otherwise;
// SetBoundFloatValue uses it to choose between queueing a change and making it at once.
std::vector<PendingActivity>* g_PendingActivity = nullptr;
} // namespace

// Bound records are not affected, since they hold addresses inside objects and nothing inside the
// trees. The next lookup starts a new cache.
void ClearLegacyBindingCaches()
{
    if (g_TypeTrees != nullptr)
        TAVIX_DELETE(g_TypeTrees, MemoryLabel::Animation);
    g_TypeTrees = nullptr;
}

// Results 0 and 1 are replaced by 2. Because of the XOR, swapping path and attribute gives the
// same value, and equal texts give 4, so a match still needs the string comparison in Find.
uint32_t LegacyCurveHash(const char* path, const char* attribute)
{
    const uint32_t hash = ElfHash(path) ^ kTransformCurveSalt ^ ElfHash(attribute);
    return hash <= 1 ? 2 : hash;
}

// target must be the Transform found by the curve's path; the game object and renderer are reached
// from it. Other classes return false here and go through BindOtherClass. The target's instance id
// is not filled in: RebindCurves does that.
bool BindLegacyCurve(int classID, Object& target, const char* attribute, AnimationBoundCurve& record)
{
    auto* transform = DynamicObjectCast<Transform>(&target);
    if (transform == nullptr)
        return false;
    GameObject* gameObject = transform->GetGameObjectPtr();
    if (classID == ClassID::kTransform)
    {
        uint32_t kind = 0;
        CurveShape shape;
        uint32_t channel = 0;
        if (TransformAttributeKind(attribute, kind, shape, channel))
        {
            record.kind = kind;
            record.targetObject = transform;
            return true;
        }
        // Other attributes of the transform are bound as plain fields, written in memory without
        // going through its setters.
        if (!BindFieldByPath(CachedTypeTree(*transform), *transform, nullptr, attribute, record))
            return false;
        record.targetObject = transform;
        return true;
    }
    if (gameObject == nullptr)
        return false;
    if (classID == ClassID::kGameObject)
    {
        // Activity has a kind of its own so that it goes through SetActive instead of being
        // written as a raw field.
        if (std::strcmp(attribute, "m_IsActive") == 0)
            record.kind = AnimationBoundCurve::kGameObjectActive;
        else if (!BindFieldByPath(CachedTypeTree(*gameObject), *gameObject, nullptr, attribute, record))
            return false;
        record.targetObject = gameObject;
        return true;
    }
    if (classID == ClassID::kMaterial)
    {
        Renderer* renderer = gameObject->GetComponent<Renderer>();
        return renderer != nullptr && BindMaterialAttribute(*renderer, attribute, record);
    }
    return false;
}

// The binding is tested first because kind means something else in such records. For a game
// object's activity, targetInstanceID must be set whenever a pass is collecting changes.
void SetBoundFloatValue(const AnimationBoundCurve& record, float value)
{
    if (record.binding != nullptr)
    {
        record.binding->SetFloatValue(record.bound, value);
        return;
    }
    switch (record.BaseKind())
    {
        case AnimationBoundCurve::kFloatField:
            // The target is an untyped address inside an object, so the bytes are copied.
            std::memcpy(record.targetValue, &value, sizeof(value));
            break;
        case AnimationBoundCurve::kBoolField:
            *static_cast<uint8_t*>(record.targetValue) = std::fabs(value) > kBoundBoolThreshold ? 1 : 0;
            break;
        case AnimationBoundCurve::kGameObjectActive:
        {
            // The magnitude counts, so a negative value beyond the threshold also means true.
            const bool active = std::fabs(value) > kBoundBoolThreshold;
            if (g_PendingActivity != nullptr)
                g_PendingActivity->push_back(PendingActivity{record.targetInstanceID, active});
            else if (auto* gameObject = static_cast<GameObject*>(record.targetObject))
                gameObject->SetActive(active);
            break;
        }
        case AnimationBoundCurve::kMaterialFloat:
        case AnimationBoundCurve::kMaterialVectorComponent:
        case AnimationBoundCurve::kMaterialScaleOffsetComponent:
        {
            auto* renderer = static_cast<Renderer*>(record.targetObject);
            const int materialIndex = static_cast<int>(reinterpret_cast<intptr_t>(record.targetValue));
            // Checked at each write and not when binding, as the renderer's number of materials
            // may change in between.
            if (materialIndex >= renderer->GetMaterialCount())
                break;
            Material* shared = renderer->GetMaterial(materialIndex);
            // The value goes to the renderer's own instance, so that other users of the shared
            // material keep theirs. The slot is set only when the instance is not the material
            // already in it.
            Material* own = Material::GetInstantiatedMaterial(shared, *renderer, true);
            if (own == nullptr)
                break;
            if (own != shared)
                renderer->SetMaterial(PPtr<Material>(own), materialIndex);
            const FastPropertyName name(record.propertyID);
            const int component = static_cast<int>(record.kind >> AnimationBoundCurve::kComponentShift);
            if (record.BaseKind() == AnimationBoundCurve::kMaterialFloat)
                own->SetFloat(name, value);
            else if (record.BaseKind() == AnimationBoundCurve::kMaterialVectorComponent)
                own->SetColorComponent(name, component, value);
            else
                own->SetTextureScaleOffsetComponent(name, component, value);
            break;
        }
        default:
            // References come from object-reference curves, which the legacy component does not play.
            break;
    }
}

// Only marks the binding as lost. The event may arrive in the middle of anything, so the records
// are dropped later, at the start of the next SampleAndApply, before any of them is used.
void Animation::OnBoundTargetEvent(void* userData, Object* object, int eventKind)
{
    if (eventKind != Object::kDestroyEvent)
        return;
    auto* animation = static_cast<Animation*>(userData);
    // The object's callbacks go with it: it is no longer watched.
    std::erase(animation->m_WatchedTargets, object);
    animation->m_BoundTargetLost = true;
    animation->m_DirtyFlags |= kDirtyRebind;
}

// Attaches one callback per distinct target, however many records share it. Comparing with the
// previous record skips the list search for runs of the same target.
void Animation::WatchBoundTargets()
{
    EventManager* events = GetEventManagerPtr();
    if (events == nullptr)
        return;
    const Object* previous = nullptr;
    for (const AnimationBoundCurve& record : m_BoundCurves)
    {
        if (record.targetObject == previous || record.targetObject == nullptr)
            continue;
        previous = record.targetObject;
        if (std::find(m_WatchedTargets.begin(), m_WatchedTargets.end(), record.targetObject) != m_WatchedTargets.end())
            continue;
        events->AttachCallback(record.targetObject, &OnBoundTargetEvent, this);
        m_WatchedTargets.push_back(record.targetObject);
    }
}

// Function and user data have to be the same pair that WatchBoundTargets attached. Destroyed
// targets have already left the list, so no call is made on them.
void Animation::UnwatchBoundTargets()
{
    if (EventManager* events = GetEventManagerPtr())
    {
        for (Object* target : m_WatchedTargets)
            events->DetachCallback(target, &OnBoundTargetEvent, this);
    }
    m_WatchedTargets.clear();
}

// Takes the pointers into targets and clips out of use without building new ones. The rebind flag
// is raised only if something had been bound.
void Animation::ReleaseBoundCurves()
{
    UnwatchBoundTargets();
    m_BoundTargetLost = false;
    if (!m_BoundCurves.empty())
        m_DirtyFlags |= kDirtyRebind;
    m_BoundCurves.clear_dealloc();
    m_AnimatedTransforms.clear();
    m_ChannelMask = 0;
    m_ActiveStateCount = 0;
    for (AnimationState* state : m_States)
        state->SetCurves(nullptr, false);
}

// Works in stages: collect the distinct curves of all clips, resolve each to a target, find the
// topmost animated transforms, drop what did not bind, then build a table for each state. Without
// a root transform nothing is bound, yet each state still gets a table.
void Animation::RebindCurves()
{
    CurveIdentifierSet identifiers;
    UnwatchBoundTargets();
    m_BoundTargetLost = false;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    // Curves and states keep pointers into the old tables until every state has a new one.
    for (AnimationState* state : m_States)
    {
        if (!state->HasFlag(AnimationState::kOwnsCurveTable))
            state->SetCurves(nullptr, false);
    }
    m_BoundCurves.clear();
    m_AnimatedTransforms.clear();
    m_ChannelMask = 0;
    if (root != nullptr)
    {
        for (AnimationState* state : m_States)
        {
            if (AnimationClip* clip = state->GetClip())
                ForEachClipCurve(*clip, [&](const CurveIdentifier& id, const void*, std::pair<float, float>) {
                    identifiers.Insert(id);
                });
        }
        std::vector<CurveIdentifier>& entries = identifiers.Entries();
        // Until the compaction below, record i belongs to entry i.
        m_BoundCurves.resize_initialized(entries.size(), AnimationBoundCurve());
        std::unordered_set<Transform*> marked;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const CurveIdentifier& id = entries[i];
            AnimationBoundCurve& record = m_BoundCurves[i];
            // An empty path means the component's own transform. A path that leads nowhere leaves
            // the record unbound, and compaction removes it.
            Transform* target = id.path[0] == '\0' ? root : root->FindDescendantByPath(id.path, false);
            if (target == nullptr)
                continue;
            bool bound = false;
            if (id.classID == ClassID::kTransform)
            {
                uint32_t kind = 0;
                CurveShape shape = kShapeFloat;
                uint32_t channel = 0;
                const bool transformChannel = TransformAttributeKind(id.attribute, kind, shape, channel);
                // A float curve naming a transform channel cannot drive it.
                if (!transformChannel || shape == id.shape)
                    bound = BindLegacyCurve(id.classID, *target, id.attribute, record);
                // Only the four channels count here; other fields of a transform add nothing to
                // the mask or to the list of animated transforms.
                if (bound && transformChannel)
                {
                    marked.insert(target);
                    m_ChannelMask |= channel;
                }
            }
            else if (id.classID == ClassID::kGameObject || id.classID == ClassID::kMaterial)
                bound = id.shape == kShapeFloat && BindLegacyCurve(id.classID, *target, id.attribute, record);
            else if (id.shape == kShapeFloat && target->GetGameObjectPtr() != nullptr)
                bound = BindOtherClass(*target->GetGameObjectPtr(), id, record);
            if (!bound)
            {
                // Compaction recognises a failed record by its default values, so whatever a
                // refused attempt may have written is wiped.
                record = AnimationBoundCurve();
                continue;
            }
            record.targetInstanceID = record.targetObject != nullptr ? record.targetObject->GetInstanceID() : 0;
        }
        // The top-most animated transforms: a change of one reaches its subtree.
        std::vector<Transform*> pending{root};
        // A depth-first search that does not go below a marked transform, so no listed transform
        // lies under another.
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            if (marked.count(transform) != 0)
            {
                m_AnimatedTransforms.push_back(transform);
                continue;
            }
            // Children are pushed last to first, so that the first child is taken from the stack
            // first.
            for (size_t c = transform->GetChildrenCount(); c > 0; --c)
                pending.push_back(transform->GetChild(c - 1));
        }
        // Compaction: unbound records go, the rest are renumbered in order.
        int32_t next = 0;
        // next never runs ahead of i, so moving records down in place overwrites none still to be
        // read. If the second of four records is unbound, the entries get indexes 0, -1, 1 and 2.
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Both fields are tested because a record with a registered binding keeps a value type
            // in kind.
            if (m_BoundCurves[i].kind == AnimationBoundCurve::kUnbound && m_BoundCurves[i].binding == nullptr)
            {
                entries[i].boundIndex = -1;
                continue;
            }
            m_BoundCurves[size_t(next)] = m_BoundCurves[i];
            entries[i].boundIndex = next++;
        }
        m_BoundCurves.resize_uninitialized(size_t(next));
    }

    // At least one slot, so that the table is a real allocation even when nothing was bound.
    const size_t tableSize = std::max<size_t>(m_BoundCurves.size(), 1);
    for (AnimationState* state : m_States)
    {
        auto table = static_cast<const void**>(TAVIX_MALLOC(MemoryLabel::Animation, tableSize * sizeof(void*)));
        // A null slot means that this state's clip has no curve for the record; the blending code
        // tests for it.
        std::memset(table, 0, tableSize * sizeof(void*));
        if (AnimationClip* clip = state->GetClip(); clip != nullptr && root != nullptr)
        {
            ForEachClipCurve(*clip, [&](const CurveIdentifier& id, const void* curve, std::pair<float, float> range) {
                // A curve whose range is not finite is left out, although its identifier may
                // already have a record.
                if (!std::isfinite(range.first) || !std::isfinite(range.second))
                    return;
                CurveIdentifier* entry = identifiers.Find(id);
                // The shape test is what makes the later casts from void pointers valid: a float
                // curve sharing a vector curve's entry is left out. If a clip has the same curve
                // twice, the later one stays in the slot.
                if (entry != nullptr && entry->boundIndex >= 0 && entry->shape == id.shape)
                    table[entry->boundIndex] = curve;
            });
        }
        // The table passes to the state, which is marked as its owner by the second argument.
        state->SetCurves(table, true);
    }
    // Zero makes the next SampleAndApply see a changed set and compute the masks for the new
    // records.
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~kDirtyRebind;
    // Comes last, since the targets to watch are read from the compacted records.
    WatchBoundTargets();
}

// Bit k of a record's mask says that active state k has a curve for it: states 0 and 2 give 5. The
// bits refer to positions in m_ActiveStates, so a change of that array needs new masks.
void Animation::ComputeStateMasks(int activeCount)
{
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        uint32_t mask = 0;
        for (int k = 0; k < activeCount; ++k)
        {
            AnimationState::CurveTable curves = m_ActiveStates[k]->GetCurves();
            if (curves != nullptr && curves[i] != nullptr)
                mask |= 1u << k;
        }
        m_BoundCurves[i].stateMask = mask;
    }
}

namespace
{
// One bound curve blended over the contributing states with their normalised weights.
void BlendBoundCurve(const AnimationBoundCurve& record, size_t index, AnimationState* const* states, const float* weights,
                     int count, FieldWriteTracker& fields)
{
    const uint32_t kind = record.BaseKind();
    // Weights here add up to 1 unless all are zero, so the sum of scaled samples is a weighted
    // average.
    if (record.binding == nullptr && (kind == AnimationBoundCurve::kLocalPosition || kind == AnimationBoundCurve::kLocalScale))
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (int s = 0; s < count; ++s)
        {
            const auto* curve = static_cast<const AnimationCurveVector3*>(states[s]->GetCurves()[index]);
            if (curve != nullptr && weights[s] > kWeightEpsilon)
                sum = sum + curve->EvaluateClamp(states[s]->GetWrappedTime()) * weights[s];
        }
        auto* transform = static_cast<Transform*>(record.targetObject);
        if (kind == AnimationBoundCurve::kLocalPosition)
            transform->SetLocalPosition(sum);
        else
            transform->SetLocalScale(sum);
        return;
    }
    if (record.binding == nullptr && (kind == AnimationBoundCurve::kLocalRotation || kind == AnimationBoundCurve::kLocalEuler))
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int s = 0; s < count; ++s)
        {
            const void* curve = states[s]->GetCurves()[index];
            if (curve == nullptr || !(weights[s] > kWeightEpsilon))
                continue;
            const Quaternionf q = SampleRotation(record, curve, states[s]->GetWrappedTime());
            // q and -q are the same rotation, but adding opposite signs would cancel them out.
            // Each sample is turned to the side of the sum so far; the first meets a zero sum,
            // whose dot product is 0, and keeps its sign.
            const float sign = Dot(sum, q) < 0.0f ? -1.0f : 1.0f;
            sum = sum + q * (weights[s] * sign);
        }
        // The weighted sum is not of unit length, so it is normalised before it is set.
        static_cast<Transform*>(record.targetObject)->SetLocalRotation(NormalizeOrIdentity(sum));
        return;
    }
    float sum = 0.0f;
    for (int s = 0; s < count; ++s)
    {
        const auto* curve = static_cast<const AnimationCurve*>(states[s]->GetCurves()[index]);
        if (curve != nullptr && weights[s] > kWeightEpsilon)
            sum += curve->Evaluate(states[s]->GetWrappedTime()) * weights[s];
    }
    // Called before the write, so that the previous component is told before the next one is
    // changed.
    fields.Wrote(record);
    SetBoundFloatValue(record, sum);
}
} // namespace

// The order matters: a lost binding goes first, then the rebind, then the sort that puts states of
// a layer together for NormalizeWeights, and only then the choice of states.
void Animation::SampleAndApply()
{
    // A destroyed target said so through its destroy event: nothing of the old binding is used.
    if (m_BoundTargetLost)
    {
        ReleaseBoundCurves();
        // Set here as well because ReleaseBoundCurves raises the flag only when records existed.
        m_DirtyFlags |= kDirtyRebind;
    }
    if ((m_DirtyFlags & kDirtyRebind) != 0)
        RebindCurves();
    if ((m_DirtyFlags & kDirtySort) != 0)
        SortStates();
    // Leaves before g_PendingActivity is set, so the global cannot keep pointing to a list that is
    // gone.
    if (m_BoundCurves.empty())
        return;

    std::vector<PendingActivity> activity;
    g_PendingActivity = &activity;

    AnimationState* chosen[kMaxActiveStates];
    int chosenCount = 0;
    bool overflow = false;
    for (AnimationState* state : m_States)
    {
        // Only blend mode 0 is chosen here; ApplyAdditiveStates picks its own states. The negated
        // comparison also turns away a NaN weight.
        if (state->GetClip() == nullptr || !state->GetEnabled() || !(state->GetWeight() > kWeightEpsilon) ||
            state->GetBlendMode() != 0)
            continue;
        // Exactly kMaxActiveStates states still fit; overflow means that one more qualified.
        if (chosenCount == kMaxActiveStates)
        {
            overflow = true;
            break;
        }
        chosen[chosenCount++] = state;
    }
    if (!overflow)
    {
        // Masks depend on which states are active and in what order, not on their weights, so they
        // are recomputed only when the list differs from the last one.
        bool changed = chosenCount != m_ActiveStateCount;
        for (int k = 0; k < chosenCount && !changed; ++k)
            changed = m_ActiveStates[k] != chosen[k];
        if (changed)
        {
            std::copy(chosen, chosen + chosenCount, m_ActiveStates);
            m_ActiveStateCount = chosenCount;
            ComputeStateMasks(chosenCount);
        }
        if (chosenCount > 0)
            BlendActiveStates(chosenCount);
    }
    else
    {
        // The masks no longer match any list, and zero forces them to be rebuilt once the states
        // fit again.
        m_ActiveStateCount = 0;
        BlendPerCurve();
    }
    // Runs after the blend because it reads the transforms' current values and adds to them.
    ApplyAdditiveStates();

    // Cleared before the queued changes are made: from here on a write of activity takes effect at
    // once.
    g_PendingActivity = nullptr;
    // Each listed transform gets the union of all channels animated by this component, not just
    // its own.
    const uint32_t flags = m_ChannelMask | (m_AnimatePhysics ? kTransformChangedForPhysics : 0);
    for (Transform* transform : m_AnimatedTransforms)
        transform->SetChangedFlags(flags);
    for (const PendingActivity& change : activity)
    {
        // The object is looked up again by id; one destroyed since the value was queued is
        // skipped.
        if (auto* gameObject = dynamic_cast<GameObject*>(InstanceIDToObject(change.gameObjectID)))
            gameObject->SetActive(change.active);
    }
}

void Animation::BlendActiveStates(int activeCount)
{
    FieldWriteTracker fields;
    AnimationState* contributing[kMaxActiveStates];
    float weights[kMaxActiveStates];
    int count = 0;
    // Zero matches no record that gets this far, as records without states are skipped, so the
    // first one used always computes its weights.
    uint32_t previousMask = 0;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const AnimationBoundCurve& record = m_BoundCurves[i];
        if (record.stateMask == 0)
            continue;
        // Neighbouring records driven by the same states reuse the weights. Picking states by
        // rising bit keeps them in layer order, as NormalizeWeights requires.
        if (record.stateMask != previousMask)
        {
            count = 0;
            for (int k = 0; k < activeCount; ++k)
            {
                if ((record.stateMask & (1u << k)) != 0)
                    contributing[count++] = m_ActiveStates[k];
            }
            NormalizeWeights(contributing, count, weights);
            previousMask = record.stateMask;
        }
        BlendBoundCurve(record, i, contributing, weights, count, fields);
    }
    fields.Finish();
}

// The path for more active states than a mask has room for: it gathers the contributing states
// anew for each record, with the same conditions as the choice in SampleAndApply.
void Animation::BlendPerCurve()
{
    FieldWriteTracker fields;
    const int stateCount = static_cast<int>(m_States.size());
    // Sized for all states, so the loop below can fill it by index without growing it.
    std::vector<AnimationState*> contributing(size_t(std::max(stateCount, 1)));
    float stackWeights[kStackWeightCount];
    std::vector<float> heapWeights;
    float* weights = StackOrHeapWeights(stateCount, stackWeights, heapWeights);
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        int count = 0;
        for (AnimationState* state : m_States)
        {
            if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > kWeightEpsilon &&
                state->GetBlendMode() == 0 && state->GetCurves() != nullptr && state->GetCurves()[i] != nullptr)
                contributing[size_t(count++)] = state;
        }
        if (count == 0)
            continue;
        NormalizeWeights(contributing.data(), count, weights);
        BlendBoundCurve(m_BoundCurves[i], i, contributing.data(), weights, count, fields);
    }
    fields.Finish();
}

// Adds each state's change since its first key, scaled by its own weight. Weights are not
// normalised, so several states add up in full.
void Animation::ApplyAdditiveStates()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_States)
    {
        if (state->GetBlendMode() == 1 && state->GetClip() != nullptr && state->GetEnabled() &&
            state->GetWeight() > kWeightEpsilon && state->GetCurves() != nullptr)
            additive.push_back(state);
    }
    if (additive.empty())
        return;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const AnimationBoundCurve& record = m_BoundCurves[i];
        const uint32_t kind = record.BaseKind();
        // Relies on the four transform kinds being consecutive, from position to Euler. Additive
        // states have no effect on any other property.
        if (record.binding != nullptr || kind < AnimationBoundCurve::kLocalPosition || kind > AnimationBoundCurve::kLocalEuler)
            continue;
        auto* transform = static_cast<Transform*>(record.targetObject);
        const bool vector = kind == AnimationBoundCurve::kLocalPosition || kind == AnimationBoundCurve::kLocalScale;
        // Starts from what the transform holds now, which the blending before may just have
        // written.
        Vector3f value = vector ? (kind == AnimationBoundCurve::kLocalPosition ? transform->GetLocalPosition() : transform->GetLocalScale())
                                : Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf rotation = vector ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : transform->GetLocalRotation();
        bool contributed = false;
        for (AnimationState* state : additive)
        {
            const void* curve = state->GetCurves()[i];
            if (curve == nullptr)
                continue;
            contributed = true;
            const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            const float time = state->GetWrappedTime();
            if (vector)
            {
                const auto* vectorCurve = static_cast<const AnimationCurveVector3*>(curve);
                const Vector3f first = vectorCurve->GetKeyCount() > 0 ? vectorCurve->GetKey(0).value : Vector3f(0.0f, 0.0f, 0.0f);
                // With a first key of 1, a current sample of 3 and weight 0.5, the value grows by
                // 1. At the first key's value nothing is added.
                value = value + (vectorCurve->EvaluateClamp(time) - first) * w;
            }
            else
            {
                // The rotation that leads from the first key to the current sample.
                Quaternionf d = Conjugate(FirstKeyRotation(record, curve)) * SampleRotation(record, curve, time);
                // Turned to the form with positive w, the same rotation, so that the blend from
                // the identity takes the short way round.
                if (d.w < 0.0f)
                    d = d * -1.0f;
                const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
                // A straight blend from the identity, normalised: weight 0 gives no rotation and
                // weight 1 all of d.
                const Quaternionf partial = NormalizeOrIdentity(identity + (d - identity) * w);
                // Rotations do not commute, so with several additive states their order affects
                // the result.
                rotation = rotation * partial;
            }
        }
        // A transform that no additive curve touches is not written again.
        if (!contributed)
            continue;
        if (kind == AnimationBoundCurve::kLocalPosition)
            transform->SetLocalPosition(value);
        else if (kind == AnimationBoundCurve::kLocalScale)
            transform->SetLocalScale(value);
        else
            transform->SetLocalRotation(NormalizeOrIdentity(rotation));
    }
}

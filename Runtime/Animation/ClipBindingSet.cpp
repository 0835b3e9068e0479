/*
 * Merges the bindings of a group of clips into one shared set of slots and gives each clip with
 * curve data tables from slot to its own curve index. CollectKeys finds the distinct properties
 * and whether their values vary, SlotOrder sorts them, BuildClipBindingSet numbers the slots per
 * kind, and FillClip then writes the clip tables from those numbers. The controller overload
 * narrows the layer masks by the skeleton masks afterwards. Failed allocations are gathered in a
 * flag and end in DestroyClipBindingSet and a null result.
 */
#include "Runtime/Animation/ClipBindingSet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"
#include "Runtime/Animation/gaitmor/GraphNameTable.h"
#include "Runtime/Objects/ClassIDs.h"

namespace
{
using gaitmor::memory::Allocator;

constexpr uint8_t kMuscleCustomType = 8;
constexpr uint8_t kFirstEulerOrderCustomType = 10;
constexpr uint32_t kPositionAttribute = 1;
constexpr uint32_t kQuaternionAttribute = 2;
constexpr uint32_t kScaleAttribute = 3;
constexpr uint32_t kEulerAttribute = 4;
// Equals kQuaternionAttribute * kAttributeHashFactor, that is 2 * 65537 = 131074, so a quaternion
// binding hashes as the general formula would have it and an Euler binding joins it.
constexpr uint32_t kRotationHash = 0x20002;
constexpr uint32_t kAttributeHashFactor = 65537;
constexpr uint32_t kMaxCurvesPerBinding = 4;
// The first index of each root curve (MotionT, MotionQ, RootT, RootQ) in the muscle clip's index array.
constexpr int kRootCurveIndices[] = {0, 3, 7, 10};

bool IsRotation(uint32_t attribute)
{
    return attribute == kQuaternionAttribute || attribute == kEulerAttribute;
}

bool IsTransform(const GenericBinding& binding)
{
    return binding.classID == ClassID::kTransform;
}

// The order of the enumerators is a sort order: SlotOrder compares them, so varying properties
// come first. Unset lasts just from a record's creation until CollectKeys classifies it a few
// lines later.
enum class Constancy
{
    Varying,
    Constant,
    Unset,
};

// One distinct property across the clips. The values are the constants seen first and have meaning
// while constancy is Constant. Kind and slot are filled in after sorting, and slot stays -1 for a
// property that gets none.
struct KeyRecord
{
    GenericBinding key;
    Constancy constancy = Constancy::Unset;
    float values[kMaxCurvesPerBinding] = {};
    uint32_t kind = kBindingNone;
    int32_t slot = -1;
};

// Hash and equality have to agree for the map to work: KeyEqual takes the quaternion and Euler
// forms of a rotation as one key, so BindingLookupHash must give them one hash.
struct KeyHash
{
    size_t operator()(const GenericBinding& binding) const { return BindingLookupHash(binding); }
};
struct KeyEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const { return SameBindingProperty(a, b); }
};

// Both rotation forms share rank 1, because they end up in the same slot; attributes other than
// position, rotation and scale fall to rank 3.
int TransformAttributeRank(uint32_t attribute)
{
    if (attribute == kPositionAttribute)
        return 0;
    if (IsRotation(attribute))
        return 1;
    return attribute == kScaleAttribute ? 2 : 3;
}

// Folds Euler into quaternion so that the two forms tie in the sort, just as SameBindingProperty
// matches them.
uint32_t SortedAttribute(uint32_t attribute)
{
    return attribute == kEulerAttribute ? kQuaternionAttribute : attribute;
}

// Sorts by constancy first, then puts transforms before other bindings. As CollectKeys marks
// non-transform bindings Varying, the outcome is varying transforms, other bindings, constant
// transforms. BuildClipBindingSet relies on the varying transforms preceding the constant ones.
// Keys that tie here, such as two position bindings that differ in script alone, keep their
// collection order through the stable sort.
bool SlotOrder(const KeyRecord& left, const KeyRecord& right)
{
    if (left.constancy != right.constancy)
        return left.constancy < right.constancy;
    const GenericBinding& a = left.key;
    const GenericBinding& b = right.key;
    if (IsTransform(a) != IsTransform(b))
        return IsTransform(a);
    if (IsTransform(a))
    {
        const int rankA = TransformAttributeRank(a.attribute);
        const int rankB = TransformAttributeRank(b.attribute);
        if (rankA != rankB)
            return rankA < rankB;
        // Rank 3 mixes unrelated attributes, so they are kept apart before paths are compared.
        if (rankA == 3 && a.attribute != b.attribute)
            return a.attribute < b.attribute;
        return a.path < b.path;
    }
    if (a.classID != b.classID)
        return a.classID < b.classID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return SortedAttribute(a.attribute) < SortedAttribute(b.attribute);
}

// Decides which slot family a property joins. Animator muscle bindings and unranked transform
// attributes yield kBindingNone: they get no slot, yet their curves still take up indices in the
// clip.
uint32_t KindOf(const GenericBinding& binding)
{
    if (IsTransform(binding))
    {
        if (binding.attribute == kPositionAttribute)
            return kBindingPosition;
        if (IsRotation(binding.attribute))
            return kBindingRotation;
        return binding.attribute == kScaleAttribute ? kBindingScale : kBindingNone;
    }
    if (binding.isPPtrCurve != 0)
        return kBindingObjectReference;
    if (binding.classID == ClassID::kAnimator && binding.customType == kMuscleCustomType)
        return kBindingNone;
    return kBindingFloat;
}

// A count of zero gives null without raising the flag, so callers test failed and not the pointer.
// The flag is raised here but never cleared, which lets a run of calls share one check. Elements
// are constructed in place, while DestroyClipBindingSet returns the memory without running
// destructors, so an element type should own nothing.
template <class T>
T* NewArray(size_t count, Allocator& allocator, const T& fill, bool& failed)
{
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(count * sizeof(T), alignof(T) < 4 ? 4 : alignof(T));
    if (memory == nullptr)
    {
        failed = true;
        return nullptr;
    }
    T* elements = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T(fill);
    return elements;
}

template <class T>
T* CopyArray(const std::vector<T>& source, Allocator& allocator, bool& failed)
{
    T* copy = NewArray(source.size(), allocator, T(), failed);
    if (copy != nullptr)
        std::copy(source.begin(), source.end(), copy);
    return copy;
}

template <class T>
T* NewRecord(Allocator& allocator, bool& failed)
{
    void* memory = allocator.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T));
    if (memory == nullptr)
    {
        failed = true;
        return nullptr;
    }
    return new (memory) T();
}

// Null covers a missing clip, one without a muscle clip and one without curve data; CollectKeys
// skips all three.
const Clip* ClipData(AnimationClip* clip)
{
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    return constant != nullptr ? constant->m_Clip.Get() : nullptr;
}

// The clip's values for a binding in its constant part, or null when the binding lies before it or
// past the stored constants.
const float* ConstantValues(const Clip& clip, uint32_t curveIndex, uint32_t curves)
{
    // Curve indices run through the streamed curves, then the dense ones, then the constants. With
    // 10 streamed, 5 dense and 7 constants, index 15 with 3 curves reads constants 0 to 2, while
    // index 20 would need 5 to 7 and gives null. The 64-bit sum cannot wrap.
    const uint64_t firstConstant = uint64_t(clip.m_StreamedClip.curveCount) + clip.m_DenseClip.m_CurveCount;
    if (curveIndex < firstConstant || curveIndex - firstConstant + curves > clip.m_ConstantClip.data.m_Count)
        return nullptr;
    return clip.m_ConstantClip.data.begin() + (curveIndex - firstConstant);
}

// Walks one clip's bindings in curve order, adding unseen properties and revising the constancy of
// known ones. A property stays Constant as long as the clips that bind it hold matching constants;
// one clip with a curve or a different value turns it Varying, and nothing turns it back. Clips
// that do not bind it have no say.
void CollectKeys(AnimationClip* clip, std::vector<KeyRecord>& records,
                 std::unordered_map<GenericBinding, size_t, KeyHash, KeyEqual>& found)
{
    const Clip* data = ClipData(clip);
    if (data == nullptr)
        return;
    uint32_t curveIndex = 0;
    for (const GenericBinding& binding : clip->GetBindingConstant().genericBindings)
    {
        const uint32_t curves = BindingCurveCount(binding);
        // If the key exists, emplace leaves its entry alone; otherwise records.size() is the index
        // the record added below will get. Indices are stored rather than pointers because the
        // vector may move its elements as it grows.
        auto [entry, inserted] = found.emplace(binding, records.size());
        if (inserted)
        {
            records.emplace_back();
            records.back().key = binding;
        }
        KeyRecord& record = records[entry->second];
        const float* values = IsTransform(binding) ? ConstantValues(*data, curveIndex, curves) : nullptr;
        // Non-transform bindings arrive here with null values too, so floats and object references
        // count as varying even when the clip stores them as constants.
        if (values == nullptr)
            record.constancy = Constancy::Varying;
        else if (record.constancy == Constancy::Unset)
        {
            std::copy(values, values + curves, record.values);
            record.constancy = Constancy::Constant;
        }
        else if (record.constancy == Constancy::Constant && !std::equal(values, values + curves, record.values))
            record.constancy = Constancy::Varying;
        // A binding's first curve is the sum of the counts before it: position, quaternion and
        // scale in a row begin at 0, 3 and 7.
        curveIndex += curves;
    }
}

// Needs the slots and the per-kind counts to be final, since the tables are sized by the counts
// and indexed by the slots. False means a failed allocation; the tables already attached to the
// entry are left for DestroyClipBindingSet. A clip without curve data succeeds and keeps its
// default entry.
bool FillClip(AnimationSetClip& entry, AnimationClip* clip, const AnimationSet& set, const std::vector<KeyRecord>& records,
              const std::unordered_map<GenericBinding, size_t, KeyHash, KeyEqual>& found, Allocator& allocator)
{
    entry.clip = clip;
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    if (constant == nullptr || constant->m_Clip.IsNull())
        return true;
    bool failed = false;
    entry.positionIndex = NewArray<uint16_t>(set.positionCount, allocator, kNotAnimated, failed);
    entry.quaternionIndex = NewArray<uint16_t>(set.rotationCount, allocator, kNotAnimated, failed);
    entry.eulerIndex = NewArray<uint16_t>(set.rotationCount, allocator, kNotAnimated, failed);
    entry.scaleIndex = NewArray<uint16_t>(set.scaleCount, allocator, kNotAnimated, failed);
    entry.floatIndex = NewArray<uint16_t>(set.floatCount, allocator, kNotAnimated, failed);
    entry.objectReferenceIndex = NewArray<uint16_t>(set.objectReferenceCount, allocator, kNotAnimated, failed);
    entry.rotationOrder = NewArray<uint16_t>(set.rotationCount, allocator, 0, failed);
    if (failed)
        return false;
    const AnimationClipBindingConstant& bindings = clip->GetBindingConstant();
    // The mapping is borrowed from the clip's binding constant and not copied, so it holds while
    // that storage is unchanged, and DestroyClipBindingSet does not free it.
    entry.objectReferenceMapping = bindings.pptrCurveMapping.data();
    entry.objectReferenceMappingCount = uint32_t(bindings.pptrCurveMapping.size());
    uint32_t curveIndex = 0;
    uint32_t lastVarying = 0;
    for (const GenericBinding& binding : bindings.genericBindings)
    {
        // The lookup throws on an unknown key, but CollectKeys has already entered the bindings of
        // each clip that reaches this loop.
        const KeyRecord& record = records[found.at(binding)];
        const uint32_t curves = BindingCurveCount(binding);
        // Tables hold 16-bit indices with kNotAnimated as the marker. A curve index at or above
        // the marker is not stored, so its slot reads as not animated instead of pointing at a
        // wrong curve.
        if (record.slot >= 0 && curveIndex < kNotAnimated)
        {
            const uint16_t index = uint16_t(curveIndex);
            const size_t slot = size_t(record.slot);
            switch (record.kind)
            {
                case kBindingPosition: entry.positionIndex[slot] = index; break;
                case kBindingScale: entry.scaleIndex[slot] = index; break;
                case kBindingFloat: entry.floatIndex[slot] = index; break;
                case kBindingObjectReference: entry.objectReferenceIndex[slot] = index; break;
                case kBindingRotation:
                    if (binding.attribute == kEulerAttribute)
                    {
                        entry.eulerIndex[slot] = index;
                        // A customType of 12 gives rotation order 2, and one below 10 gives 0. The
                        // quaternion and Euler tables share slot numbers, so the table that holds
                        // an index tells which form this clip uses.
                        entry.rotationOrder[slot] =
                            binding.customType >= kFirstEulerOrderCustomType ? uint16_t(binding.customType - kFirstEulerOrderCustomType) : 0;
                    }
                    else
                        entry.quaternionIndex[slot] = index;
                    break;
                default: break;
            }
        }
        curveIndex += curves;
        // Remembers the end of the last varying binding. A varying position, a constant quaternion
        // and a varying scale end at 3, 7 and 10 and give 10; without the scale the result is 3.
        // The constancy is that of the merged record, so a value constant in this clip still
        // counts when another clip differs.
        if (record.constancy == Constancy::Varying)
            lastVarying = curveIndex;
    }
    int32_t largestHuman = -1;
    for (const int32_t index : constant->m_IndexArray)
        largestHuman = std::max(largestHuman, index);
    // The indices in m_IndexArray have to be covered as well, whatever the bindings say: a last
    // varying end of 3 and a largest index of 8 give 9. With no index set, -1 + 1 is 0 and the
    // bindings alone decide.
    entry.curveCount = std::max<uint32_t>(lastVarying, uint32_t(largestHuman + 1));
    return true;
}

bool HasRootMotion(AnimationClip* clip)
{
    const ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
    if (constant == nullptr)
        return false;
    // An entry of -1 means the curve is absent; one root curve whose first index is set is enough.
    for (const int index : kRootCurveIndices)
    {
        if (constant->m_IndexArray[index] != -1)
            return true;
    }
    return false;
}
} // namespace

// Two rotations match in either form, and their customType is ignored because for Euler bindings
// it carries the rotation order. Clips that store the same rotation differently thus share a slot.
// For other attributes both attribute and customType must agree.
bool SameBindingProperty(const GenericBinding& a, const GenericBinding& b)
{
    if (a.path != b.path || a.script != b.script || a.classID != b.classID || a.isPPtrCurve != b.isPPtrCurve)
        return false;
    const bool rotations = IsRotation(a.attribute) && IsRotation(b.attribute);
    if (!rotations && (a.attribute != b.attribute || a.customType != b.customType))
        return false;
    return true;
}

uint32_t BindingLookupHash(const GenericBinding& binding)
{
    // The hash may leave out class, script and customType: bindings that differ in those alone
    // collide and are told apart by SameBindingProperty.
    return binding.path ^ (IsRotation(binding.attribute) ? kRotationHash : binding.attribute * kAttributeHashFactor);
}

// CollectKeys and FillClip add up these counts to find where each binding's curves begin, so a
// wrong count here would shift the index of all bindings after it in the clip.
uint32_t BindingCurveCount(const GenericBinding& binding)
{
    if (!IsTransform(binding))
        return 1;
    switch (binding.attribute)
    {
        case kPositionAttribute:
        case kScaleAttribute:
        case kEulerAttribute: return 3;
        case kQuaternionAttribute: return 4;
        default: return 1;
    }
}

// Clips may be null and keep their position, so entry c of the result belongs to clips[c];
// parameters may be null too. The work runs in a fixed order: collect, sort, number the slots, lay
// out the values, then fill clips, parameters and masks, which depend on that layout. The caller
// owns the result and returns it through DestroyClipBindingSet with the same allocator.
ClipBindingSet* BuildClipBindingSet(AnimationClip* const* clips, size_t clipCount, uint32_t layerCount, const ValueArrayConstant* parameters,
                                    Allocator& allocator)
{
    std::vector<KeyRecord> records;
    std::unordered_map<GenericBinding, size_t, KeyHash, KeyEqual> found;
    for (size_t c = 0; c < clipCount; ++c)
        CollectKeys(clips[c], records, found);
    // Slots follow the sorted order; the lookups keep pointing at the records they found.
    std::vector<size_t> order(records.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return SlotOrder(records[a], records[b]); });

    bool failed = false;
    ClipBindingSet* set = NewRecord<ClipBindingSet>(allocator, failed);
    AnimationSet* animation = set != nullptr ? NewRecord<AnimationSet>(allocator, failed) : nullptr;
    if (failed)
    {
        DestroyClipBindingSet(set, allocator);
        return nullptr;
    }
    set->animationSet = animation;
    std::vector<GenericBinding> floats;
    std::vector<GenericBinding> references;
    std::vector<TransformBinding> transforms;
    std::vector<uint32_t> transformKinds;
    std::vector<int32_t> transformSlots;
    std::vector<float> constants;
    for (const size_t i : order)
    {
        KeyRecord& record = records[i];
        record.kind = KindOf(record.key);
        switch (record.kind)
        {
            // Slots are counted per kind, so positions of two paths and one rotation get 0, 1 and
            // 0. A slot number means nothing without its kind.
            case kBindingPosition: record.slot = int32_t(animation->positionCount++); break;
            case kBindingRotation: record.slot = int32_t(animation->rotationCount++); break;
            case kBindingScale: record.slot = int32_t(animation->scaleCount++); break;
            case kBindingFloat:
                record.slot = int32_t(animation->floatCount++);
                floats.push_back(record.key);
                break;
            case kBindingObjectReference:
                record.slot = int32_t(animation->objectReferenceCount++);
                references.push_back(record.key);
                break;
            default: break;
        }
        // Properties without a slot leave here, and so do floats and object references, which are
        // already in their own lists.
        if (record.slot < 0 || !IsTransform(record.key))
            continue;
        transforms.push_back({record.key.path, record.key.attribute});
        transformKinds.push_back(record.kind);
        transformSlots.push_back(record.slot);
        // Varying transforms sort first, so the list size at the last of them is the length of the
        // varying front part. Constants are packed without gaps in the order of the remaining
        // transforms: a position and a quaternion take values 0 to 2 and 3 to 6.
        if (record.constancy == Constancy::Varying)
            set->animatedTransformCount = uint32_t(transforms.size());
        else if (record.constancy == Constancy::Constant)
            constants.insert(constants.end(), record.values, record.values + BindingCurveCount(record.key));
    }

    set->floatBindingCount = uint32_t(floats.size());
    set->floatBindings = CopyArray(floats, allocator, failed);
    set->objectReferenceBindingCount = uint32_t(references.size());
    set->objectReferenceBindings = CopyArray(references, allocator, failed);
    set->transformBindingCount = uint32_t(transforms.size());
    set->transformBindings = CopyArray(transforms, allocator, failed);
    set->constantValueCount = uint32_t(constants.size());
    set->constantValues = CopyArray(constants, allocator, failed);

    // The value layout: floats, object references, then transforms.
    animation->values = NewRecord<ValueArrayConstant>(allocator, failed);
    const size_t entryCount = floats.size() + references.size() + transforms.size();
    ValueConstant* entries = NewArray(entryCount, allocator, ValueConstant(), failed);
    if (failed)
    {
        DestroyClipBindingSet(set, allocator);
        return nullptr;
    }
    size_t e = 0;
    // Floats and object references are identified by their attribute, transforms further down by
    // their path, which is what ApplySkeletonMask compares with the path hashes of a mask.
    for (size_t i = 0; i < floats.size(); ++i)
        entries[e++] = {floats[i].attribute, kBindingFloat, uint32_t(i)};
    for (size_t i = 0; i < references.size(); ++i)
        entries[e++] = {references[i].attribute, kBindingObjectReference, uint32_t(i)};
    for (size_t i = 0; i < transforms.size(); ++i)
        entries[e++] = {transforms[i].path, transformKinds[i], uint32_t(transformSlots[i])};
    animation->values->m_ValueArray.m_Count = uint32_t(entryCount);
    animation->values->m_ValueArray.m_Data.Set(entries);

    // The count is set even if the array allocation then fails, which is why DestroyClipBindingSet
    // tests the clips pointer before it loops.
    animation->clipCount = uint32_t(clipCount);
    animation->clips = NewArray(clipCount, allocator, AnimationSetClip(), failed);
    for (size_t c = 0; c < clipCount && !failed; ++c)
    {
        failed = !FillClip(animation->clips[c], clips[c], *animation, records, found, allocator);
        animation->hasRootMotion = animation->hasRootMotion || HasRootMotion(clips[c]);
    }

    animation->parameterCount = parameters != nullptr ? parameters->m_ValueArray.m_Count : 0;
    // A parameter keeps -1 unless an animator float has its id as attribute. The scan does not
    // stop at a match, so with several the last one wins.
    animation->parameterSlots = NewArray<int32_t>(animation->parameterCount, allocator, -1, failed);
    for (uint32_t p = 0; p < animation->parameterCount && !failed; ++p)
    {
        for (size_t i = 0; i < floats.size(); ++i)
        {
            if (floats[i].classID == ClassID::kAnimator && floats[i].attribute == parameters->m_ValueArray[p].m_ID)
                animation->parameterSlots[p] = int32_t(i);
        }
    }
    animation->gravityWeightIndex = gaitmor::FindValueIndex(animation->values, gaitmor::GetGraphNameId(gaitmor::kGravityWeightGraphName));

    animation->layerCount = layerCount;
    animation->layerMasks = NewArray<gaitmor::ValueArrayMask*>(layerCount, allocator, nullptr, failed);
    for (uint32_t l = 0; l < layerCount && !failed; ++l)
    {
        // The mask is created from the finished value layout and starts with its slots enabled, so
        // a layer without a skeleton mask lets everything through.
        animation->layerMasks[l] = gaitmor::CreateValueArrayMask(*animation->values, allocator);
        if (animation->layerMasks[l] == nullptr)
            failed = true;
        else
            gaitmor::FillValueArrayMask(*animation->layerMasks[l], 1);
    }
    if (failed)
    {
        DestroyClipBindingSet(set, allocator);
        return nullptr;
    }
    return set;
}

namespace
{
// Object references are masked through the int values. A kind without a slot family yields null,
// which the caller has to skip.
gaitmor::BlobArray<uint8_t>* MaskArrayOf(gaitmor::ValueArrayMask& mask, uint32_t kind)
{
    switch (kind)
    {
        case kBindingPosition: return &mask.m_PositionValues;
        case kBindingRotation: return &mask.m_QuaternionValues;
        case kBindingScale: return &mask.m_ScaleValues;
        case kBindingFloat: return &mask.m_FloatValues;
        case kBindingObjectReference: return &mask.m_IntValues;
        default: return nullptr;
    }
}

// Floats always; other slots when an element of positive weight names their path (any such element
// enables a slot of id 0).
void ApplySkeletonMask(gaitmor::ValueArrayMask& mask, const ValueArrayConstant& values, const gaitmor::SkeletonMask& skeleton)
{
    for (const ValueConstant& entry : values.m_ValueArray)
    {
        gaitmor::BlobArray<uint8_t>* flags = MaskArrayOf(mask, entry.m_Type);
        // Skipping floats leaves them at the 1 that BuildClipBindingSet filled in. The index test
        // keeps an entry from writing past its mask array.
        if (flags == nullptr || entry.m_Index >= flags->m_Count || entry.m_Type == kBindingFloat)
            continue;
        // With element A at weight 1 and B at weight 0, a slot on path A becomes 1, while slots on
        // B or on a path not listed become 0.
        bool enabled = false;
        for (const gaitmor::SkeletonMaskElement& element : skeleton.m_Data)
            enabled = enabled || (element.m_Weight > 0.0f && (entry.m_ID == 0 || element.m_PathHash == entry.m_ID));
        (*flags)[entry.m_Index] = enabled ? 1 : 0;
    }
}
} // namespace

// Resolves the controller's clip references and builds the set with its layer count and values,
// then narrows the layer masks. A null constant and a failed build both return null, so the caller
// cannot tell them apart by the result.
ClipBindingSet* BuildClipBindingSet(const gaitmor::ControllerConstant* constant, const dynamic_array<PPtr<AnimationClip>>& clips,
                                    Allocator& allocator)
{
    if (constant == nullptr)
        return nullptr;
    std::vector<AnimationClip*> resolved(clips.size());
    // A reference that resolves to null still takes its place, which keeps the clip indices equal
    // to those of the controller's list.
    for (size_t i = 0; i < clips.size(); ++i)
        resolved[i] = clips[i];
    ClipBindingSet* set = BuildClipBindingSet(resolved.data(), resolved.size(), constant->m_LayerCount, constant->m_Values.Get(), allocator);
    if (set == nullptr)
        return nullptr;
    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
    {
        const gaitmor::LayerConstant* layer = constant->m_LayerArray[l].Get();
        const gaitmor::SkeletonMask* skeleton = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
        // An empty mask is treated like a missing one. Passed on, it would enable no element and
        // so switch off the layer's slots other than floats.
        if (skeleton != nullptr && skeleton->m_Data.m_Count != 0)
            ApplySkeletonMask(*set->animationSet->layerMasks[l], *set->animationSet->values, *skeleton);
    }
    return set;
}

// Takes a complete set or one abandoned halfway, hence the pointer tests before the loops. Inner
// blocks are freed before the records that hold their pointers and counts. The allocator has to be
// the one the set was built with. The clips themselves and their object reference mappings are not
// owned by the set and stay.
void DestroyClipBindingSet(ClipBindingSet* set, Allocator& allocator)
{
    if (set == nullptr)
        return;
    if (AnimationSet* animation = set->animationSet)
    {
        for (uint32_t c = 0; animation->clips != nullptr && c < animation->clipCount; ++c)
        {
            AnimationSetClip& clip = animation->clips[c];
            for (uint16_t* table : {clip.positionIndex, clip.quaternionIndex, clip.eulerIndex, clip.scaleIndex, clip.floatIndex,
                                    clip.objectReferenceIndex, clip.rotationOrder})
                allocator.Deallocate(table);
        }
        for (uint32_t l = 0; animation->layerMasks != nullptr && l < animation->layerCount; ++l)
            gaitmor::DestroyValueArrayMask(animation->layerMasks[l], allocator);
        allocator.Deallocate(animation->layerMasks);
        allocator.Deallocate(animation->clips);
        allocator.Deallocate(animation->parameterSlots);
        // The entry array is reached through the values record, so it has to be freed before that
        // record.
        if (animation->values != nullptr)
            allocator.Deallocate(animation->values->m_ValueArray.m_Data.Get());
        allocator.Deallocate(animation->values);
        allocator.Deallocate(animation);
    }
    allocator.Deallocate(set->floatBindings);
    allocator.Deallocate(set->objectReferenceBindings);
    allocator.Deallocate(set->transformBindings);
    allocator.Deallocate(set->constantValues);
    allocator.Deallocate(set);
}

/*
 * Checks, reads and builds the mixer constant: one block of bytes in which the header and its
 * records reach their arrays through 64-bit offsets, counted from the offset field itself. A
 * header or record therefore works only in place; copied alone, its offsets lead elsewhere.
 * BuildMixerConstant writes such a block from a description, and ValidateMixerConstant walks a
 * block and returns null or the reason it is refused. The lookup functions check no bounds, so
 * they need a block that has passed validation. Writer, validator and lookups share the layout: a
 * change to a record, an alignment or the meaning of offset 0 must reach them together.
 */
#include "Runtime/Audio/mixer/MixerConstant.h"

#include <cstring>

#include "Runtime/Audio/mixer/AudioMixerEffects.h"

namespace
{
constexpr size_t kGUIDWords = 4;
constexpr size_t kConstantAlignment = 8;

// Reads the blob's references with every bound checked; the first failure is kept.
class ConstantReader
{
public:
    ConstantReader(const void* data, size_t size) : m_Base(static_cast<const uint8_t*>(data)), m_Size(size) {}

    // The target of the offset field at field, holding count elements of elementSize bytes aligned
    // to alignment; null (with the reason kept) when it leaves the blob. Offset 0 is fine for count 0.
    const uint8_t* Resolve(const int64_t& field, uint64_t count, size_t elementSize, size_t alignment, const char* what)
    {
        // After a failure nothing more is resolved, so the validator can make several calls in a
        // row and test Failure() once. It has to test Failure() and not the returned pointer,
        // because an empty array also gives null.
        if (m_Failure != nullptr)
            return nullptr;
        if (field == 0)
        {
            if (count != 0)
                Fail(what);
            return nullptr;
        }
        // The field's own address gives its position, which is why it comes in by reference: a
        // copied offset would be measured from the stack. The field must lie inside the blob.
        const int64_t fieldPosition = reinterpret_cast<const uint8_t*>(&field) - m_Base;
        // Offsets beyond the blob's size cannot land inside it; checked before adding.
        if (field < -fieldPosition || field > static_cast<int64_t>(m_Size))
            return Fail(what);
        const uint64_t position = static_cast<uint64_t>(fieldPosition + field);
        // Dividing the remaining bytes avoids the overflow that count * elementSize could have.
        // With 100 bytes, position 88 and 4-byte elements, 12 / 4 allows 3 elements. Alignment is
        // tested on the position, which equals testing the address only because the validator
        // first requires an 8-byte aligned base.
        if (position > m_Size || count > (m_Size - position) / elementSize || position % alignment != 0)
            return Fail(what);
        return m_Base + position;
    }

    // count zero-ended names from the offset field; false when one runs past the blob.
    bool Names(const int64_t& field, uint64_t count, const char* what)
    {
        if (count == 0)
            return true;
        // Asks for a single byte, since the length of the names is unknown until they are walked.
        // An offset of 0 fails here because the count is not zero.
        const uint8_t* at = Resolve(field, 1, 1, 1, what);
        if (at == nullptr)
            return Fail(what) != nullptr;
        const uint8_t* end = m_Base + m_Size;
        for (uint64_t i = 0; i < count; ++i)
        {
            // The search stops at the blob's end. If the previous name ended exactly there, the
            // length is 0, memchr finds nothing and the missing name counts as a failure.
            const void* zero = std::memchr(at, 0, static_cast<size_t>(end - at));
            if (zero == nullptr)
                return Fail(what) != nullptr;
            at = static_cast<const uint8_t*>(zero) + 1;
        }
        return true;
    }

    // Returns null so that Resolve can fail in one statement; in Names the comparison with null
    // turns the same result into false. Later reasons are dropped, so the message names the first
    // problem met.
    const uint8_t* Fail(const char* what)
    {
        if (m_Failure == nullptr)
            m_Failure = what;
        return nullptr;
    }
    const char* Failure() const { return m_Failure; }

private:
    const uint8_t* m_Base;
    size_t m_Size;
    const char* m_Failure = nullptr;
};

// Walks the packed names from the start, so the cost grows with the index. In
// "Master\0Music\0SFX\0", index 2 skips 7 and then 6 bytes and lands on "SFX". Nothing stops the
// walk at the end: the index must be below the number of names validated.
const char* NthName(const char* names, uint32_t index)
{
    for (uint32_t i = 0; i < index; ++i)
        names += std::strlen(names) + 1;
    return names;
}

// Appends bytes to the blob under construction and patches offsets once targets are known.
class BlobWriter
{
public:
    // Pads with zeros up to the alignment, then adds zeroed bytes: at size 13 with alignment 4,
    // the new space starts at 16. The result is a position and not a pointer, because growth can
    // move the array's memory. Positions are aligned relative to the blob's start, so the finished
    // blob needs an 8-byte aligned address of its own.
    size_t Reserve(size_t bytes, size_t alignment)
    {
        while (m_Bytes.size() % alignment != 0)
            m_Bytes.push_back(0);
        const size_t at = m_Bytes.size();
        m_Bytes.resize_initialized(at + bytes, 0);
        return at;
    }
    template <class T>
    size_t Append(const T* values, size_t count)
    {
        // Aligns to at least 4 bytes even for smaller types. An empty array may still add padding,
        // and its position is then ignored by Link.
        const size_t at = Reserve(sizeof(T) * count, alignof(T) < 4 ? 4 : alignof(T));
        if (count != 0)
            std::memcpy(m_Bytes.data() + at, values, sizeof(T) * count);
        return at;
    }
    // Sets the offset field at fieldAt to reach target (0 stays for an empty array).
    void Link(size_t fieldAt, size_t target, bool empty)
    {
        // A field at 16 with its target at 64 stores 48. Zero would mean the field points at
        // itself, which no array does, so it is free to mark an empty one.
        const int64_t offset = empty ? 0 : static_cast<int64_t>(target) - static_cast<int64_t>(fieldAt);
        std::memcpy(m_Bytes.data() + fieldAt, &offset, sizeof(offset));
    }
    // Overwrites bytes already reserved and never grows the blob.
    template <class T>
    void Put(size_t at, const T& value)
    {
        std::memcpy(m_Bytes.data() + at, &value, sizeof(T));
    }
    dynamic_array<uint8_t> m_Bytes{MemoryLabel::Audio};
};
} // namespace

// Compares all four words and returns the first match, so of two groups with the same GUID only
// the earlier is found. Returns -1 when there is none.
int MixerConstant::FindGroup(const MixerConstant& constant, const uint32_t guid[4])
{
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const uint32_t* words = MixerGroupGUID(constant, g);
        if (words[0] == guid[0] && words[1] == guid[1] && words[2] == guid[2] && words[3] == guid[3])
            return static_cast<int>(g);
    }
    return -1;
}

const MixerGroupRecord* MixerGroups(const MixerConstant& constant)
{
    return MixerOffset<MixerGroupRecord>(constant.groups);
}

const uint32_t* MixerGroupGUID(const MixerConstant& constant, uint32_t group)
{
    return MixerOffset<uint32_t>(constant.groupGUIDs) + group * kGUIDWords;
}

const MixerEffectConstant* MixerEffects(const MixerConstant& constant)
{
    return MixerOffset<MixerEffectConstant>(constant.effects);
}

const MixerSnapshotConstant* MixerSnapshots(const MixerConstant& constant)
{
    return MixerOffset<MixerSnapshotConstant>(constant.snapshots);
}

const uint32_t* MixerExposedParameters(const MixerConstant& constant)
{
    return MixerOffset<uint32_t>(constant.exposedParameters);
}

// The first snapshot's count stands for the whole mixer. The validator checks every snapshot's
// value array against this count, not against the snapshot's own, so loops over values should use
// it. At least one snapshot must exist.
uint32_t MixerParameterCount(const MixerConstant& constant)
{
    return MixerSnapshots(constant)[0].valueCount;
}

const char* MixerGroupName(const MixerConstant& constant, uint32_t group)
{
    return NthName(MixerOffset<char>(constant.groupNames), group);
}

// Names are stored from the native base upward: base + 2 is the third name. A type below the base
// would wrap to a huge index, so callers must pass native types only.
const char* MixerEffectName(const MixerConstant& constant, int32_t type)
{
    return NthName(MixerOffset<char>(constant.effectNames), static_cast<uint32_t>(type - kMixerNativeEffectTypeBase));
}

bool IsMixerSideChainTarget(int32_t type)
{
    return type == kMixerEffectDuckVolume || type == kMixerEffectReceive;
}

// Works from the outside in: header, record arrays, then what each record refers to. No array is
// read before its bounds have been confirmed, and that order must hold when checks are added.
const char* ValidateMixerConstant(const void* data, size_t size)
{
    if (data == nullptr || size < sizeof(MixerConstant))
        return "the mixer constant is smaller than its header";
    if (reinterpret_cast<uintptr_t>(data) % kConstantAlignment != 0)
        return "the mixer constant is not 8-byte aligned";
    const MixerConstant& constant = *static_cast<const MixerConstant*>(data);
    ConstantReader reader(data, size);
    // Groups and snapshots must not be empty because later code reads the first of each without
    // asking.
    if (constant.groupCount == 0)
        return "the mixer has no master group";
    if (constant.snapshotCount == 0)
        return "the mixer has no snapshot";
    const auto* groups = reinterpret_cast<const MixerGroupRecord*>(
        reader.Resolve(constant.groups, constant.groupCount, sizeof(MixerGroupRecord), 4, "group records outside the constant"));
    reader.Resolve(constant.groupGUIDs, constant.groupCount, sizeof(uint32_t) * kGUIDWords, 4, "group GUIDs outside the constant");
    const auto* effects = reinterpret_cast<const MixerEffectConstant*>(reader.Resolve(
        constant.effects, constant.effectCount, sizeof(MixerEffectConstant), 8, "effect records outside the constant"));
    const auto* snapshots = reinterpret_cast<const MixerSnapshotConstant*>(reader.Resolve(
        constant.snapshots, constant.snapshotCount, sizeof(MixerSnapshotConstant), 8, "snapshot records outside the constant"));
    reader.Names(constant.groupNames, constant.groupCount, "group names outside the constant");
    // Must come before the first read through these pointers, which are null after a failure.
    if (reader.Failure() != nullptr)
        return reader.Failure();

    const uint32_t parameterCount = snapshots[0].valueCount;
    for (uint32_t s = 0; s < constant.snapshotCount; ++s)
    {
        const MixerSnapshotConstant& snapshot = snapshots[s];
        reader.Resolve(snapshot.values, parameterCount, sizeof(float), 4, "snapshot values outside the constant");
        reader.Resolve(snapshot.overrideTypes, snapshot.overrideCount, sizeof(int32_t), 4, "snapshot overrides outside the constant");
        const auto* overridden = reinterpret_cast<const uint32_t*>(reader.Resolve(
            snapshot.overrideParameters, snapshot.overrideCount, sizeof(uint32_t), 4, "snapshot overrides outside the constant"));
        if (reader.Failure() != nullptr)
            return reader.Failure();
        for (uint32_t i = 0; i < snapshot.overrideCount; ++i)
        {
            if (overridden[i] >= parameterCount)
                return "a snapshot override names a parameter past the parameter count";
        }
    }
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const MixerGroupRecord& group = groups[g];
        // Parents come before their children: the tree has no loop and group 0 is its root.
        if (g == 0 ? group.parent != -1 : (group.parent < 0 || static_cast<uint32_t>(group.parent) >= g))
            return "a group's parent is not an earlier group";
        // These indices have no "none" value, so a mixer without parameters is refused here too.
        if (group.volumeParameter >= parameterCount || group.pitchParameter >= parameterCount)
            return "a group's volume or pitch names a parameter past the parameter count";
    }
    uint32_t sideChainTargets = 0;
    int64_t nativeNames = 0;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const MixerEffectConstant& effect = effects[e];
        if (effect.group >= constant.groupCount)
            return "an effect names a group past the group count";
        if (effect.type == 0)
            return "an effect has type 0, which names no effect";
        // The counts are widened to signed 64 bits so that -1 compares as a negative number;
        // against an unsigned count it would become a huge one.
        if (effect.sendTarget < -1 || effect.sendTarget >= static_cast<int64_t>(constant.effectCount) ||
            effect.partner < -1 || effect.partner >= static_cast<int64_t>(constant.effectCount))
            return "an effect names an effect past the effect count";
        if (effect.wetParameter < -1 || effect.wetParameter >= static_cast<int64_t>(parameterCount))
            return "an effect's wet level names a parameter past the parameter count";
        const auto* parameters = reinterpret_cast<const uint32_t*>(reader.Resolve(
            effect.parameters, effect.parameterCount, sizeof(uint32_t), 4, "effect parameters outside the constant"));
        if (reader.Failure() != nullptr)
            return reader.Failure();
        for (uint32_t j = 0; j < effect.parameterCount; ++j)
        {
            if (parameters[j] >= parameterCount)
                return "an effect parameter names a parameter past the parameter count";
        }
        if (IsMixerSideChainTarget(effect.type))
            ++sideChainTargets;
        // The name list has to reach the highest native type in use, not the number of native
        // effects: one effect of type base + 2 needs three names.
        if (effect.type >= kMixerNativeEffectTypeBase)
            nativeNames = std::max<int64_t>(nativeNames, static_cast<int64_t>(effect.type) - kMixerNativeEffectTypeBase + 1);
    }
    // The count may exceed the number of duck-volume and receive effects, but not the number of
    // all effects.
    if (constant.sideChainBufferCount < sideChainTargets)
        return "the mixer has fewer side-chain buffers than effects that take one";
    if (constant.sideChainBufferCount > constant.effectCount)
        return "the mixer has more side-chain buffers than effects";
    if (!reader.Names(constant.effectNames, static_cast<uint64_t>(nativeNames), "effect names outside the constant"))
        return reader.Failure();
    const auto* exposed = reinterpret_cast<const uint32_t*>(reader.Resolve(
        constant.exposedParameters, constant.exposedParameterCount, sizeof(uint32_t), 4, "exposed parameters outside the constant"));
    if (reader.Failure() != nullptr)
        return reader.Failure();
    for (uint32_t i = 0; i < constant.exposedParameterCount; ++i)
    {
        if (exposed[i] >= parameterCount)
            return "an exposed parameter names a parameter past the parameter count";
    }
    return nullptr;
}

// Lays out the header, group records, GUIDs, effects, snapshots, names and exposed parameters, in
// that order. Indices and parents are copied as given without range checks; ValidateMixerConstant
// is where they are tested.
dynamic_array<uint8_t> BuildMixerConstant(const MixerDescription& description)
{
    BlobWriter writer;
    const size_t header = writer.Reserve(sizeof(MixerConstant), kConstantAlignment);
    auto field = [header](size_t offset) { return header + offset; };
    writer.Put(field(offsetof(MixerConstant, groupCount)), static_cast<uint32_t>(description.groups.size()));
    writer.Put(field(offsetof(MixerConstant, effectCount)), static_cast<uint32_t>(description.effects.size()));
    writer.Put(field(offsetof(MixerConstant, snapshotCount)), static_cast<uint32_t>(description.snapshots.size()));
    writer.Put(field(offsetof(MixerConstant, exposedParameterCount)), static_cast<uint32_t>(description.exposedParameters.size()));
    uint32_t sideChainCount = description.sideChainBufferCount;
    // A count of 0 asks for one buffer per side-chain target, the least the validator accepts: a
    // duck-volume, a receive and one other effect give 2. Any other count is kept as given.
    if (sideChainCount == 0)
    {
        for (const MixerDescription::Effect& effect : description.effects)
            sideChainCount += IsMixerSideChainTarget(effect.type) ? 1 : 0;
    }
    writer.Put(field(offsetof(MixerConstant, sideChainBufferCount)), sideChainCount);

    dynamic_array<MixerGroupRecord> groups;
    dynamic_array<uint32_t> guids;
    for (const MixerDescription::Group& group : description.groups)
    {
        groups.push_back({group.parent, group.volumeParameter, group.pitchParameter, static_cast<uint8_t>(group.mute),
                          static_cast<uint8_t>(group.solo), static_cast<uint8_t>(group.bypassEffects), 0});
        for (uint32_t word : group.guid)
            guids.push_back(word);
    }
    // Append runs before Link's body, so Link writes into the array after it has grown. This holds
    // for all the nested calls below.
    writer.Link(field(offsetof(MixerConstant, groups)), writer.Append(groups.data(), groups.size()), groups.empty());
    writer.Link(field(offsetof(MixerConstant, groupGUIDs)), writer.Append(guids.data(), guids.size()), guids.empty());

    // All effect records are reserved at once, before any parameter list is appended, because
    // readers index them as one contiguous array.
    const size_t effectsAt = writer.Reserve(sizeof(MixerEffectConstant) * description.effects.size(), 8);
    writer.Link(field(offsetof(MixerConstant, effects)), effectsAt, description.effects.empty());
    for (size_t e = 0; e < description.effects.size(); ++e)
    {
        const MixerDescription::Effect& effect = description.effects[e];
        MixerEffectConstant record = {};
        record.type = effect.type;
        record.group = effect.group;
        record.sendTarget = effect.sendTarget;
        record.wetParameter = effect.wetParameter;
        record.partner = effect.partner;
        record.bypass = effect.bypass ? 1 : 0;
        record.parameterCount = static_cast<uint32_t>(effect.parameters.size());
        const size_t at = effectsAt + e * sizeof(MixerEffectConstant);
        // The record goes in first, with its offset still zero; putting it after Link would erase
        // the offset just written.
        writer.Put(at, record);
        writer.Link(at + offsetof(MixerEffectConstant, parameters), writer.Append(effect.parameters.data(), effect.parameters.size()),
                    effect.parameters.empty());
    }

    const size_t snapshotsAt = writer.Reserve(sizeof(MixerSnapshotConstant) * description.snapshots.size(), 8);
    writer.Link(field(offsetof(MixerConstant, snapshots)), snapshotsAt, description.snapshots.empty());
    for (size_t s = 0; s < description.snapshots.size(); ++s)
    {
        const MixerDescription::Snapshot& snapshot = description.snapshots[s];
        MixerSnapshotConstant record = {};
        record.valueCount = static_cast<uint32_t>(snapshot.values.size());
        record.transitionType = snapshot.transitionType;
        // One count serves both override arrays, so the description must give as many override
        // parameters as override types.
        record.overrideCount = static_cast<uint32_t>(snapshot.overrideTypes.size());
        const size_t at = snapshotsAt + s * sizeof(MixerSnapshotConstant);
        writer.Put(at, record);
        writer.Link(at + offsetof(MixerSnapshotConstant, values), writer.Append(snapshot.values.data(), snapshot.values.size()),
                    snapshot.values.empty());
        writer.Link(at + offsetof(MixerSnapshotConstant, overrideTypes),
                    writer.Append(snapshot.overrideTypes.data(), snapshot.overrideTypes.size()), snapshot.overrideTypes.empty());
        writer.Link(at + offsetof(MixerSnapshotConstant, overrideParameters),
                    writer.Append(snapshot.overrideParameters.data(), snapshot.overrideParameters.size()),
                    snapshot.overrideParameters.empty());
    }

    // Packs the names back to back without padding, as NthName expects. Reserve's zero fill
    // supplies each ending zero, so only the characters are copied. A zero inside a name would
    // split it in two and shift every name after it.
    auto appendNames = [&writer](const auto& names, auto nameOf) {
        const size_t at = writer.Reserve(0, 1);
        for (const auto& item : names)
        {
            const core::string& name = nameOf(item);
            const size_t nameAt = writer.Reserve(name.size() + 1, 1);
            std::memcpy(writer.m_Bytes.data() + nameAt, name.c_str(), name.size());
        }
        return at;
    };
    const size_t groupNamesAt = appendNames(description.groups, [](const MixerDescription::Group& group) -> const core::string& { return group.name; });
    writer.Link(field(offsetof(MixerConstant, groupNames)), groupNamesAt, description.groups.empty());
    const size_t effectNamesAt = appendNames(description.effectNames, [](const core::string& name) -> const core::string& { return name; });
    writer.Link(field(offsetof(MixerConstant, effectNames)), effectNamesAt, description.effectNames.empty());
    // The names can end at any position; Append pads back to 4 bytes before these indices.
    writer.Link(field(offsetof(MixerConstant, exposedParameters)),
                writer.Append(description.exposedParameters.data(), description.exposedParameters.size()),
                description.exposedParameters.empty());
    // The array is a member of the writer, not a local variable, so without the explicit move it
    // would be copied.
    return std::move(writer.m_Bytes);
}

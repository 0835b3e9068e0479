/*
 * Checks how an AnimationClip is written, described by its type tree and read back, and how its
 * curve names and bindings are classified. Most tests build a clip, turn it into bytes with the
 * fixture's Write, and read those bytes into a second clip through the native, byte-swapping or
 * converting reader. The converting reader also needs a tree for the stored bytes, so tests of
 * older data either change the version in a current tree or build a small tree by hand. The
 * helpers look up tree nodes, produce JSON, record remapped ids and overwrite words at fixed
 * stream offsets. Those offsets hold only for a clip with a four-letter name and empty curve
 * lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationClipTestSupport.h"

namespace
{
// The node at a path of names below the root ("m_Bounds/m_Center"), or a null iterator.
TypeTreeIterator FindNode(const TypeTree& tree, std::initializer_list<const char*> path)
{
    // Descends one level per name and takes the first child that matches, so an empty path gives
    // the root. A name that isn't found ends the walk with the null iterator left after the last
    // sibling; callers that expect a node must not dereference that.
    TypeTreeIterator node = tree.Root();
    for (const char* name : path)
    {
        TypeTreeIterator child = node.FirstChild();
        while (!child.IsNull() && std::strcmp(child.Name(), name) != 0)
            child = child.Next();
        if (child.IsNull())
            return child;
        node = child;
    }
    return node;
}

bool HasFlag(const TypeTree& tree, std::initializer_list<const char*> path, uint32_t flag)
{
    // A missing node counts as not having the flag. Every bit of flag must be set, so 0x4000 |
    // 0x10 fails on a node that carries just one of them.
    const TypeTreeIterator node = FindNode(tree, path);
    return !node.IsNull() && (node.GetNode().m_MetaFlags & flag) == flag;
}

std::string JsonOf(AnimationClip& clip)
{
    // Calls Transfer on the concrete writer type, since VirtualTransfer is used here for the
    // stream and remapper back ends. The text is copied to std::string so that two results can be
    // compared directly.
    JsonTransferWriter writer;
    clip.Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str());
}

// Remaps ids to id + 1000 and records every call in order.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override
    {
        // The call is recorded before the id is changed, so seen holds the original ids, null
        // references included. Zero stays zero, which keeps a null reference null; 4242 becomes
        // 5242.
        seen.emplace_back(instanceID, metaFlags);
        return instanceID == 0 ? 0 : instanceID + 1000;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> seen;
};

// Overwrites sizeof(T) bytes in the machine's own byte order and leaves the length unchanged.
// There is no range check: at + sizeof(T) must not exceed bytes.size(). memcpy is used because the
// offset need not be aligned for T.
template <class T>
void PutWord(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Stream offsets in a clip named "Walk" with empty curve lists.
constexpr size_t kFloatCurveCountAt = 4 + 4 + 4 + 5 * 4;
// The first offset is 4 + 4 + 4 + 20 = 32: name length, the four letters of "Walk", the flags
// padded to four bytes, and five empty lists of one count each. The second is 32 + 8 + 4 + 4 + 24
// = 72, where 24 is the stored size of m_Bounds. A longer name or a filled list moves both.
constexpr size_t kMuscleClipSizeAt = kFloatCurveCountAt + 2 * 4 + 4 + 4 + 24;
} // namespace

TEST_F(ClipTest, NewClipHasTheStoredDefaults)
{
    // A clip straight from NewObject has no muscle constant at all, which differs from a clip that
    // was read without one; the stored animation type test shows that case.
    AnimationClip* clip = NewClip();
    EXPECT_FALSE(clip->IsLegacy());
    EXPECT_FALSE(clip->IsCompressed());
    EXPECT_TRUE(clip->GetUseHighQualityCurve());
    EXPECT_EQ(clip->GetSampleRate(), 60.0f);
    EXPECT_EQ(clip->GetWrapMode(), 0);
    EXPECT_EQ(clip->GetMuscleClipConstant(), nullptr);
    EXPECT_EQ(clip->GetMuscleClipSize(), 0u);
    EXPECT_TRUE(clip->GetBindingConstant().genericBindings.empty());
}

TEST_F(ClipTest, RoundTripsThroughEveryBackEnd)
{
    // Starts from a clip with every kind of curve filled, so a field that one back end drops or
    // misorders shows up in ExpectSameClip. The byte count is compared as well, because a reader
    // could restore the fields and still stop short of the end.
    AnimationClip* source = MakeFullClip();
    const std::vector<uint8_t> bytes = Write(*source);

    AnimationClip* native = NewClip();
    EXPECT_EQ(Read<StreamReader>(*native, bytes), bytes.size());
    ExpectSameClip(*source, *native);
    EXPECT_EQ(Write(*native), bytes) << "what is read writes back the same";

    // The tree describes the bytes exactly; the other byte order reads to the same clip.
    AnimationClip* swapped = NewClip();
    const std::vector<uint8_t> reversed = Swapped(*source, bytes);
    // Guards the swapped read below: if swapping had changed nothing, that read would prove
    // nothing about byte order.
    EXPECT_NE(reversed, bytes);
    EXPECT_EQ(Read<SwappingStreamReader>(*swapped, reversed, kTransferSwapEndianess), reversed.size());
    ExpectSameClip(*source, *swapped);

    const TypeTree tree = TreeOf(*source);
    // The converting reader is run with ownLayoutReads both on and off, over both byte orders. All
    // four combinations must give the same clip, so neither setting may depend on the order of the
    // stored bytes.
    for (bool ownLayoutReads : {true, false})
    {
        AnimationClip* converted = NewClip();
        ASSERT_TRUE(ReadConverted(tree, bytes, *converted, "AnimationClip", 0, nullptr, ownLayoutReads));
        ExpectSameClip(*source, *converted);
        AnimationClip* convertedSwapped = NewClip();
        ASSERT_TRUE(ReadConverted(tree, reversed, *convertedSwapped, "AnimationClip", kTransferSwapEndianess, nullptr, ownLayoutReads));
        ExpectSameClip(*source, *convertedSwapped);
    }

    AnimationClip* fromJson = NewClip();
    const std::string json = JsonOf(*source);
    JsonTransferReader reader(json.c_str());
    fromJson->Transfer(reader);
    ExpectSameClip(*source, *fromJson);
    // Writing the JSON again compares the whole text, which also covers anything ExpectSameClip
    // does not look at.
    EXPECT_EQ(JsonOf(*fromJson), json);
}

TEST_F(ClipTest, CompressedRotationsAreStoredPackedAndReadDecompressed)
{
    AnimationClip* source = MakeFullClip();
    source->SetCompressed(true);
    const std::vector<uint8_t> bytes = Write(*source);
    // Preset to a value that can't pass, so the check depends on the bytes copied. Offset 12
    // follows the name length, "Walk" and the padded flags, and holds the count of plain rotation
    // curves. It is zero because a compressed clip stores its rotations in
    // m_CompressedRotationCurves instead.
    uint32_t storedRotationCount = 0xFFFFFFFF;
    std::memcpy(&storedRotationCount, bytes.data() + 12, 4);
    EXPECT_EQ(storedRotationCount, 0u);
    EXPECT_EQ(source->GetRotationCurves().size(), 2u) << "the clip keeps its curves";

    AnimationClip* native = NewClip();
    Read<StreamReader>(*native, bytes);
    // The last argument relaxes the comparison for rotation curves only, since packing does not
    // bring back the exact values. The other fields must still match.
    ExpectSameClip(*source, *native, true);
    AnimationClip* swapped = NewClip();
    Read<SwappingStreamReader>(*swapped, Swapped(*source, bytes), kTransferSwapEndianess);
    ExpectSameClip(*source, *swapped, true);
    AnimationClip* converted = NewClip();
    ASSERT_TRUE(ReadConverted(TreeOf(*source), bytes, *converted, "AnimationClip"));
    ExpectSameClip(*source, *converted, true);
}

TEST_F(ClipTest, SkipFlagLeavesCompressedRotationsOut)
{
    constexpr TransferOptions kSkip = AnimationClip::kTransferSkipCompressedRotationCurves;
    AnimationClip* source = MakeFullClip();
    source->SetCompressed(true);
    // The flag takes the field out of the tree as well as out of the bytes. The two must agree,
    // because the converting reader below walks the skipped bytes by this very tree.
    EXPECT_TRUE(FindNode(TreeOf(*source, kSkip), {"m_CompressedRotationCurves"}).IsNull());
    EXPECT_FALSE(FindNode(TreeOf(*source), {"m_CompressedRotationCurves"}).IsNull());
    const std::vector<uint8_t> skipped = Write(*source, kSkip);
    EXPECT_LT(skipped.size(), Write(*source).size());

    // Read under the flag, the data brings no rotation curves and the clip keeps what it held.
    AnimationClip* target = MakeFullClip();
    target->SetCompressed(true);
    // The source has two rotation curves, so a length of 1 tells an untouched list from one that
    // was read. The float curves still arrive, which shows that the fields after the gap are read
    // from the right place.
    target->GetRotationCurves().resize(1);
    Read<StreamReader>(*target, skipped, kSkip);
    EXPECT_EQ(target->GetRotationCurves().size(), 1u);
    EXPECT_EQ(target->GetFloatCurves().size(), 2u);

    // The converting reader without the flag, over data that lacks the field: the same.
    AnimationClip* converted = NewClip();
    // Three is a length the source never has, so finding it again means the absent field left the
    // list alone rather than clearing it.
    converted->GetRotationCurves().resize(3);
    ASSERT_TRUE(ReadConverted(TreeOf(*source, kSkip), skipped, *converted, "AnimationClip"));
    EXPECT_TRUE(converted->IsCompressed());
    EXPECT_EQ(converted->GetRotationCurves().size(), 3u);
    EXPECT_EQ(converted->GetEvents().size(), 2u);

    // An uncompressed clip is unaffected.
    source->SetCompressed(false);
    EXPECT_FALSE(FindNode(TreeOf(*source, kSkip), {"m_CompressedRotationCurves"}).IsNull());
    AnimationClip* plain = NewClip();
    Read<StreamReader>(*plain, Write(*source, kSkip), kSkip);
    ExpectSameClip(*source, *plain);
}

TEST_F(ClipTest, CompressingLogsNegativeKeyTimesOncePerWrite)
{
    AnimationClip* source = MakeFullClip();
    source->SetCompressed(true);
    // Each rotation curve gets a negative first key, yet one write logs a single message: the
    // report is per clip, not per curve or key.
    for (QuaternionCurve& curve : source->GetRotationCurves())
        curve.curve.GetKeyArray()[0].time = -0.5f;
    LogCapture log;
    Write(*source);
    EXPECT_EQ(log.CountContaining("Animation Clip Walk contains negative time keys.", kLogTypeLog), 1u);
    Write(*source);
    // The capture accumulates over the whole test, so two compressed writes give 2. The
    // uncompressed write below leaves it at 2, because the check is part of compressing.
    EXPECT_EQ(log.CountContaining("contains negative time keys"), 2u);
    source->SetCompressed(false);
    Write(*source);
    EXPECT_EQ(log.CountContaining("contains negative time keys"), 2u);
}

TEST_F(ClipTest, TypeTreePlacesFlagsAlignmentAndVersions)
{
    AnimationClip* clip = NewClip();
    // The tree is generated from an empty clip, so the element nodes looked up below exist even
    // though the lists hold nothing.
    const TypeTree tree = TreeOf(*clip);
    EXPECT_STREQ(tree.Root().Type(), "AnimationClip");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 6);
    EXPECT_TRUE(HasFlag(tree, {"m_UseHighQualityCurve"}, 0x4000 | 0x10));
    EXPECT_TRUE(HasFlag(tree, {"m_Compressed"}, 0x10));
    EXPECT_TRUE(HasFlag(tree, {"m_Bounds", "m_Center"}, 0x200000));
    EXPECT_TRUE(HasFlag(tree, {"m_Bounds", "m_Extent"}, 0x200000));
    EXPECT_EQ(FindNode(tree, {"m_Bounds"}).GetNode().m_ByteSize, 24);
    EXPECT_TRUE(HasFlag(tree, {"m_FloatCurves", "Array", "data", "curve", "m_Curve"}, 0x1));
    EXPECT_TRUE(HasFlag(tree, {"m_FloatCurves", "Array", "data", "attribute"}, 0x4000));
    // The node has a pointer type although the curve itself holds a plain instance id, so the tree
    // describes the stored form and not the member's C++ type.
    EXPECT_STREQ(FindNode(tree, {"m_FloatCurves", "Array", "data", "script"}).Type(), "PPtr<VortanScript>");
    const TypeTreeIterator key = FindNode(tree, {"m_RotationCurves", "Array", "data", "curve", "m_Curve", "Array", "data"});
    EXPECT_STREQ(key.Type(), "Keyframe");
    EXPECT_EQ(key.GetNode().m_Version, 2);
    // The sizes fit a 4-byte time and three values: 4 + 3 * 16 = 52 for four-float rotations and,
    // further down, 4 + 3 * 12 = 40 for three-float Euler keys. Changing what a key stores changes
    // these numbers.
    EXPECT_EQ(key.GetNode().m_ByteSize, 52);
    EXPECT_TRUE(HasFlag(tree, {"m_RotationCurves", "Array", "data", "curve", "m_Curve", "Array", "data", "value"}, 0x200000 | 0x1));
    EXPECT_EQ(FindNode(tree, {"m_EulerCurves", "Array", "data", "curve", "m_Curve", "Array", "data"}).GetNode().m_ByteSize, 40);
    EXPECT_EQ(FindNode(tree, {"m_EulerCurves", "Array", "data", "curve"}).GetNode().m_Version, 2);
    EXPECT_EQ(FindNode(tree, {"m_ClipBindingConstant", "genericBindings", "Array", "data"}).GetNode().m_ByteSize, 24);
    EXPECT_EQ(FindNode(tree, {"m_PPtrCurves", "Array", "data", "curve", "Array", "data"}).GetNode().m_ByteSize, 16);
    const TypeTreeIterator muscle = FindNode(tree, {"m_MuscleClip"});
    EXPECT_STREQ(muscle.Type(), "ClipMuscleConstant");
    EXPECT_EQ(muscle.GetNode().m_Version, 2);
    EXPECT_TRUE(HasFlag(tree, {"m_MuscleClip", "m_HeightFromFeet"}, 0x4000));
    EXPECT_TRUE(HasFlag(tree, {"m_MuscleClip", "m_AverageSpeed"}, 0x200000));
    EXPECT_TRUE(HasFlag(tree, {"m_MuscleClip", "m_DeltaPose", "m_TDoFArray", "Array", "data"}, 0x200000));
    EXPECT_STREQ(FindNode(tree, {"m_MuscleClip", "m_IndexArray"}).Type(), "staticvector");
    EXPECT_STREQ(FindNode(tree, {"m_MuscleClip", "m_Clip", "data", "m_Binding", "data", "m_ValueArray", "Array", "data"}).Type(),
                 "ValueConstant");
    EXPECT_EQ(FindNode(tree, {"m_MuscleClip", "m_Clip", "data", "m_StreamedClip", "data", "Array", "data"}).GetNode().m_ByteSize, 4);
    EXPECT_EQ(clip->GetMuscleClipConstant(), nullptr) << "the type tree makes no constant";
}

TEST_F(ClipTest, ReadsResizeListsExactlyAndLeaveCurveCachesEmpty)
{
    AnimationClip* source = MakeFullClip();
    const std::vector<uint8_t> bytes = Write(*source);
    AnimationClip* target = MakeFullClip();
    // The lists start longer (5 and 4) and shorter (1) than the stored length of 2, so both
    // shrinking and growing are covered. The capacity checks below also rule out spare room left
    // from the old length.
    target->GetFloatCurves().resize(5);
    target->GetEvents().resize(4);
    target->GetRotationCurves().resize(1);
    // Evaluate a curve of the target so its cache holds a segment of the old keys.
    FloatCurve& weight = target->GetFloatCurves()[0];
    weight.curve.GetKeyArray()[1].value = 100.0f;
    // The key was changed directly through the array, which the cache knows nothing about, so it
    // is cleared by hand. Evaluate then fills it from the key with value 100.
    weight.curve.InvalidateCache();
    const float before = weight.curve.Evaluate(0.5f);

    Read<StreamReader>(*target, bytes);
    EXPECT_EQ(target->GetFloatCurves().size(), 2u);
    EXPECT_EQ(target->GetFloatCurves().capacity(), 2u);
    EXPECT_EQ(target->GetEvents().capacity(), 2u);
    EXPECT_EQ(target->GetRotationCurves().capacity(), 2u);
    const float after = target->GetFloatCurves()[0].curve.Evaluate(0.5f);
    // Had the read replaced the keys but kept the cached segment, this would still return the old
    // value. Comparing with the source's EvaluateWithoutCache makes sure the result comes from the
    // new keys.
    EXPECT_NE(before, after);
    EXPECT_EQ(after, source->GetFloatCurves()[0].curve.EvaluateWithoutCache(0.5f));
}

TEST_F(ClipTest, StoredSizesOfKeysAndBindingsDifferFromMemory)
{
    AnimationClip* clip = MakeFullClip();
    // All differences are taken from this one size, so they add up: 16, then 16 + 24 = 40, then 40
    // + 52 = 92.
    const size_t before = Write(*clip).size();
    clip->GetPPtrCurves()[0].curve.push_back(PPtrKeyframe{1.0f, 503});
    EXPECT_EQ(Write(*clip).size() - before, 16u);
    clip->GetBindingConstant().genericBindings.push_back(GenericBinding());
    EXPECT_EQ(Write(*clip).size() - before, 16u + 24u);
    // In memory a PPtr key takes 8 bytes and a binding 16, against 16 and 24 in the stream. Such
    // lists therefore can't be copied as one block of memory.
    static_assert(sizeof(PPtrKeyframe) == 8 && sizeof(GenericBinding) == 16);
    clip->GetRotationCurves()[0].curve.GetKeyArray().push_back(AnimationCurveQuaternion::Keyframe());
    EXPECT_EQ(Write(*clip).size() - before, 16u + 24u + 52u);
}

TEST_F(ClipTest, RemapperVisitsReferencesInFieldOrder)
{
    AnimationClip* clip = MakeFullClip();
    RecordingFunctor functor;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&functor);
    clip->VirtualTransfer(remapper);
    // The order is part of what is checked: a functor that hands out ids as it goes would give
    // different ones if fields were visited in another order. Null references are visited too, and
    // an id that occurs twice, such as 77, is reported twice.
    const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {
        {0, 1},   {4242, 1}, // float curve scripts
        {501, 1}, {502, 1},  {0, 1}, // key values, then the script of the PPtr curve
        {77, 0},  {77, 0},           // binding scripts
        {501, 0}, {502, 0},          // pptrCurveMapping
        {900, 1}, {900, 1},          // event objects
    };
    EXPECT_EQ(functor.seen, expected);
    // The returned ids must be written back into the clip, in plain integer members as well as in
    // PPtr members: 501 becomes 1501 in pptrCurveMapping.
    EXPECT_EQ(clip->GetFloatCurves()[1].script, 5242);
    EXPECT_EQ(clip->GetPPtrCurves()[0].curve[1].value, 1502);
    EXPECT_EQ(clip->GetBindingConstant().genericBindings[0].script, 1077);
    EXPECT_EQ(clip->GetBindingConstant().pptrCurveMapping[0].GetInstanceID(), 1501);
    EXPECT_EQ(clip->GetEvents()[1].objectReferenceParameter, 1900);
}

TEST_F(ClipTest, OldVersionsRenameRootMotionCurvesAndDecideLegacy)
{
    AnimationClip* source = NewClip();
    source->SetName("Walk");
    source->SetLegacy(false);
    // Only the first and last names qualify for renaming. The second has the right name but
    // another class id, and the third merely begins with "MotionQ.w", so a prefix match would
    // wrongly catch it.
    const char* attributes[] = {"MotionQ.w", "MotionQ.w", "MotionQ.wx", "MotionT.x"};
    const int32_t classIDs[] = {95, 23, 95, 95};
    for (int i = 0; i < 4; ++i)
    {
        FloatCurve curve;
        curve.attribute = attributes[i];
        curve.classID = classIDs[i];
        source->GetFloatCurves().push_back(curve);
    }
    const std::vector<uint8_t> bytes = Write(*source);
    struct Case
    {
        int16_t version;
        std::vector<std::string> attributes;
        bool legacy; // no "m_AnimationType" stored: legacy before version 6
    };
    // Version 4 gets both the renaming and the legacy default, version 5 only the legacy default,
    // and version 6 keeps the stored false. The bytes are the same each time, so the differences
    // come from the version alone.
    const Case cases[] = {
        {4, {"RootQ.w", "MotionQ.w", "MotionQ.wx", "RootT.x"}, true},
        {5, {"MotionQ.w", "MotionQ.w", "MotionQ.wx", "MotionT.x"}, true},
        {6, {"MotionQ.w", "MotionQ.w", "MotionQ.wx", "MotionT.x"}, false},
    };
    for (const Case& c : cases)
    {
        TypeTree tree = TreeOf(*source);
        // Only the root's version is changed, which makes the current layout pass for older data
        // without building an older tree.
        tree.GetMutableNode(tree.Root()).m_Version = c.version;
        AnimationClip* read = NewClip();
        ASSERT_TRUE(ReadConverted(tree, bytes, *read, "AnimationClip"));
        ASSERT_EQ(read->GetFloatCurves().size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(std::string(read->GetFloatCurves()[i].attribute.c_str()), c.attributes[i]) << c.version << " " << i;
        EXPECT_EQ(read->IsLegacy(), c.legacy) << c.version;
    }

    // A humanoid clip keeps its names.
    FloatCurve muscle;
    muscle.classID = 95;
    muscle.attribute = "Jaw Close";
    source->GetFloatCurves().push_back(muscle);
    TypeTree tree = TreeOf(*source);
    tree.GetMutableNode(tree.Root()).m_Version = 4;
    AnimationClip* humanoid = NewClip();
    ASSERT_TRUE(ReadConverted(tree, Write(*source), *humanoid, "AnimationClip"));
    // One curve with a human name on class 95 turns off renaming for the whole clip. Without "Jaw
    // Close" this same curve became "RootQ.w" at version 4 in the loop above.
    EXPECT_EQ(humanoid->GetFloatCurves()[0].attribute, "MotionQ.w");
}

TEST_F(ClipTest, StoredAnimationTypeDecidesLegacyBeforeVersionSix)
{
    // A clip of version 5 with a name, "m_UseCompression" (the former name of m_Compressed) and an
    // optional "m_AnimationType"; nothing else, so every other field keeps its value.
    auto storedTree = [](bool withType) {
        std::vector<StoredNode> nodes = {
            {0, "AnimationClip", "Base", -1, 0x8000, false, 5},
            {1, "string", "m_Name", -1, 0x4000},
            {2, "Array", "Array", -1, 0, true},
            {3, "int", "size", 4},
            {3, "char", "data", 1},
            {1, "bool", "m_Legacy", 1},
            {1, "bool", "m_UseCompression", 1, 0x4000},
        };
        if (withType)
            nodes.push_back({1, "int", "m_AnimationType", 4});
        return MakeStoredTreeFrom(nodes);
    };
    struct Case
    {
        bool stored;
        int32_t animationType;
        bool legacy;
    };
    // The stored m_Legacy is true in every case, so the first case shows that a stored type of 2
    // overrides it. Type 1 gives legacy, and so does a missing type at version 5.
    for (const Case& c : {Case{true, 2, false}, Case{true, 1, true}, Case{false, 0, true}})
    {
        StoredBytes bytes;
        // The bytes must follow the nodes above, with padding after each node flagged 0x4000.
        // "Old" takes 4 + 3 bytes and is padded to 8, the two bools are padded to 12, and the
        // optional type ends at 16.
        bytes.AddText("Old").AlignTo4().Add(uint8_t(1)).Add(uint8_t(1)).AlignTo4();
        if (c.stored)
            bytes.Add(c.animationType);
        AnimationClip* read = NewClip();
        // 24 differs from the default of 60, so getting it back shows that a field absent from the
        // data is left alone and not reset.
        read->SetSampleRate(24.0f);
        ASSERT_TRUE(ReadConverted(storedTree(c.stored), bytes.Bytes(), *read, "AnimationClip"));
        EXPECT_EQ(read->IsLegacy(), c.legacy) << c.animationType;
        EXPECT_TRUE(read->IsCompressed()) << "read under its former name";
        EXPECT_STREQ(read->GetName(), "Old");
        EXPECT_EQ(read->GetSampleRate(), 24.0f);
        // No "m_MuscleClip": a default constant, but the clip has no muscle clip.
        ASSERT_NE(read->GetMuscleClipConstant(), nullptr);
        EXPECT_EQ(read->GetMuscleClip(), nullptr);
        EXPECT_EQ(read->GetMuscleClipConstant()->m_StopTime, 1.0f);
    }
}

TEST_F(ClipTest, CorruptCountsAndSizesAllocateNothingUnbounded)
{
    AnimationClip* source = NewClip();
    source->SetName("Walk");
    const std::vector<uint8_t> good = Write(*source);

    std::vector<uint8_t> bytes = good;
    // The largest int32 as a count, with only a few bytes behind it. The list must end up empty,
    // losing even the three curves it held, rather than being sized from the count.
    PutWord(bytes, kFloatCurveCountAt, int32_t(0x7FFFFFFF));
    AnimationClip* read = NewClip();
    read->GetFloatCurves().resize(3);
    LogCapture log;
    Read<StreamReader>(*read, bytes);
    EXPECT_TRUE(read->GetFloatCurves().empty());

    bytes = good;
    PutWord(bytes, kMuscleClipSizeAt, uint32_t(0xFFFFFFF0u));
    AnimationClip* sized = NewClip();
    // The whole stream is consumed although the size claims almost 4 GB, so the size is neither
    // skipped over nor used to bound the read. It is kept as a value, and the allocator's capacity
    // stays below 16384 bytes.
    EXPECT_EQ(Read<StreamReader>(*sized, bytes), bytes.size());
    EXPECT_EQ(sized->GetMuscleClipSize(), 0xFFFFFFF0u) << "kept as stored";
    EXPECT_LT(sized->GetClipAllocator().GetTotalCapacity(), size_t(16384));
    ASSERT_NE(sized->GetMuscleClip(), nullptr);
    EXPECT_EQ(sized->GetMuscleClip()->m_StopTime, 1.0f);
}

TEST_F(ClipTest, HumanMotionNeedsABindingAboveTheRootValues)
{
    AnimationClip* clip = NewClip();
    clip->GetOrCreateMuscleClip();
    GenericBinding binding;
    binding.classID = 95;
    // 13 is the index of "RootQ.w", the last root value, and 14 is "LeftFootT.x", the first one
    // above it. The pair therefore tests both sides of the limit, and class id 96 then shows that
    // the index alone is not enough.
    binding.attribute = 13;
    clip->GetBindingConstant().genericBindings.push_back(binding);
    EXPECT_FALSE(clip->IsHumanMotion());
    clip->GetBindingConstant().genericBindings[0].attribute = 14;
    EXPECT_TRUE(clip->IsHumanMotion());
    clip->GetBindingConstant().genericBindings[0].classID = 96;
    EXPECT_FALSE(clip->IsHumanMotion());

    // A float curve on the animator naming a human value, whether or not there is a constant.
    AnimationClip* curves = NewClip();
    FloatCurve curve;
    curve.classID = 95;
    curve.attribute = "RootQ.w";
    curves->GetFloatCurves().push_back(curve);
    EXPECT_FALSE(curves->IsHumanMotion());
    // The same limit applies by name: "RootQ.w" has index 13 and does not count, while "Spine
    // Front-Back" has index 42 and does.
    curves->GetFloatCurves()[0].attribute = "Spine Front-Back";
    EXPECT_TRUE(curves->IsHumanMotion());
    curves->GetFloatCurves()[0].classID = 23;
    EXPECT_FALSE(curves->IsHumanMotion());
}

TEST(HumanCurveNames, NamesMapToTheirIndices)
{
    // The cases sit where one group of names meets the next: 13 and 14, 41 and 42, 93 and 94, 113
    // and 114. An entry added or dropped inside a group shifts the indices after it and fails
    // here.
    const std::pair<const char*, int> cases[] = {
        {"MotionT.x", 0},        {"RootQ.w", 13},          {"LeftFootT.x", 14},
        {"RightHandQ.w", 41},    {"Spine Front-Back", 42}, {"Right Hand In-Out", 93},
        {"LeftHand.Thumb.1 Stretched", 94}, {"LeftHand.Thumb.Spread", 95}, {"LeftHand.Little.3 Stretched", 113},
        {"RightHand.Thumb.1 Stretched", 114}, {"SpineTDOF.x", 134}, {"RightShoulderTDOF.z", 154},
        {"NoSuchValue", -1},
    };
    for (const auto& [name, index] : cases)
    {
        // The lookup takes the CRC-32 of the name without its terminator, not the text. Including
        // the zero byte would give another hash and no match.
        const uint32_t hash = Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(name), std::strlen(name)));
        EXPECT_EQ(gaitmor::human::FindHumanChannelIndex(hash), index) << name;
        // An unknown name gives -1, which is no index for HumanCurveName, so the way back is
        // checked only for names that were found.
        if (index >= 0)
        {
            EXPECT_STREQ(gaitmor::human::HumanCurveName(index), name);
        }
    }
}

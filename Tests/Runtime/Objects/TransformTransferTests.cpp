/*
 * Checks how transforms and rect transforms are stored and read back. Write and Read run an
 * object's own VirtualTransfer against a byte stream, and the type tree tests run the same method
 * against a builder that records field names and types. Other tests feed in damaged, incomplete or
 * byte-swapped data. The CheckConsistency tests set bad poses and one-sided links directly, as a
 * load could leave them, and expect them repaired. Tests that link transforms by hand cut those
 * links again before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Objects/TransformTestFixture.h"

namespace
{
// An object reference is a 4-byte id followed by an 8-byte id.
constexpr size_t kReferenceBytes = 12;
// Ten floats of 4 bytes: four for the rotation, three for the position, three for the scale.
constexpr size_t kPoseBytes = 40;

std::vector<uint8_t> Write(Object& object, TransferOptions options = 0)
{
    return WriteWithOptions(options, [&](StreamWriter& writer) { object.VirtualTransfer(writer); });
}

// The reader type is a parameter so that the same bytes can also go through the byte-swapping
// reader.
template <class Reader = StreamReader>
void Read(Object& object, const std::vector<uint8_t>& bytes, TransferOptions options = 0)
{
    ReadWithOptions<Reader>(bytes, options, [&](Reader& reader) { object.VirtualTransfer(reader); });
}
} // namespace

using TransformTransferTest = TransformTest;

// The writer stores the live pose; the reader restores pose and links.
TEST_F(TransformTransferTest, RoundTripsLivePoseAndLinks)
{
    Transform* parent = Make("Parent");
    Transform* t = Make("T", parent);
    Transform* child = Make("Child", t);
    // Set through the ordinary setter after T joined a tree, so the writer has to fetch the
    // current pose rather than one left from before.
    t->SetLocalPositionRotationScale(Vector3f(1, 2, 3), Quaternionf(0, 1, 0, 0), Vector3f(4, 5, 6));

    const std::vector<uint8_t> bytes = Write(*t);
    // The owner reference and the pose, then a 4-byte child count, one child and the father: 12 +
    // 40 + 4 + 12 + 12 = 80 bytes.
    EXPECT_EQ(bytes.size(), kReferenceBytes + kPoseBytes + 4 + kReferenceBytes + kReferenceBytes);

    Transform* copy = MakeDetached<Transform>();
    Read(*copy, bytes);
    EXPECT_EQ(copy->GetLocalPositionSerialized(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetLocalRotationSerialized(), Quaternionf(0, 1, 0, 0));
    EXPECT_EQ(copy->GetLocalScaleSerialized(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy->GetParent(), parent);
    ASSERT_EQ(copy->GetChildrenCount(), 1u);
    EXPECT_EQ(copy->GetChild(0), child);
    // The copy refers to transforms of T's tree, which it does not belong to. Both directions are
    // cut by hand so that cleanup does not follow them.
    copy->SetParentInternal(nullptr);
    copy->GetChildrenInternal().clear();

    // Option 0x40 leaves the links out.
    EXPECT_EQ(Write(*t, Transform::kTransferSkipHierarchyLinks).size(), kReferenceBytes + kPoseBytes);
}

TEST_F(TransformTransferTest, RectTransformAddsItsLayoutAfterTheTransform)
{
    UI::RectTransform* rect = MakeAs<UI::RectTransform>("R");
    rect->SetAnchoredPosition(Vector2f(7, 8));
    rect->SetSizeDelta(Vector2f(30, 40));
    const std::vector<uint8_t> bytes = Write(*rect, Transform::kTransferSkipHierarchyLinks);
    // The last 40 bytes are the layout, five Vector2f of 8 bytes each. That it equals the pose
    // size is a coincidence.
    EXPECT_EQ(bytes.size(), kReferenceBytes + kPoseBytes + 40);
    UI::RectTransform* copy = MakeDetached<UI::RectTransform>();
    Read(*copy, bytes, Transform::kTransferSkipHierarchyLinks);
    EXPECT_EQ(copy->GetAnchoredPosition(), Vector2f(7, 8));
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(30, 40));
    EXPECT_EQ(copy->GetPivot(), Vector2f(0.5f, 0.5f));
}

TEST_F(TransformTransferTest, TypeTreeDeclaresPoseThenLinks)
{
    Transform* t = Make("T");
    TypeTree tree;
    // The builder takes the place of a stream: VirtualTransfer names its fields to it in the order
    // in which they are stored. BeginTransfer and EndTransfer enclose them in the root node.
    TypeTreeBuilder builder(0, tree, t, static_cast<int32_t>(sizeof(Transform)));
    builder.BeginTransfer("Base", "Transform", t, kNoTransferMetaFlags);
    t->VirtualTransfer(builder);
    builder.EndTransfer();

    std::vector<std::string> fields;
    // Only the direct children of the root are listed. The order matters as much as the names,
    // because the plain stream holds no names.
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Type()) + " " + child.Name());
    const std::vector<std::string> expected = {"PPtr<GameObject> m_GameObject", "Quaternionf m_LocalRotation",
                                               "Vector3f m_LocalPosition", "Vector3f m_LocalScale", "vector m_Children",
                                               "PPtr<Transform> m_Father"};
    EXPECT_EQ(fields, expected);
    EXPECT_STREQ(tree.Root().FindChild("m_LocalRotation.w").Type(), "float");
    EXPECT_STREQ(tree.Root().FindChild("m_Children.Array.data").Type(), "PPtr<Transform>");
    EXPECT_STREQ(tree.Root().FindChild("m_Father.m_PathID").Type(), "SInt64");
    // Both bits of the mask must be set, hence the comparison with the mask rather than with zero.
    EXPECT_EQ(tree.Root().FindChild("m_Children").GetNode().m_MetaFlags & 0x41u, 0x41u);
}

TEST_F(TransformTransferTest, OldAnchoredPositionNameIsKnownToTheConvertingReader)
{
    // Looks only at the rename table: data stored under m_Position is to land in
    // m_AnchoredPosition. No such data is read here.
    const FieldRenameSet* renames = FindFieldRenames(GetGlobalFieldRenameTable(), "RectTransform", "m_AnchoredPosition");
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->count("m_Position"), 1u);
}

TEST_F(TransformTransferTest, ChildCountBeyondTheDataLeavesNoChildren)
{
    // The stream is written by hand: an empty owner reference, ten pose floats of 1, then the
    // child count and an empty father reference.
    std::vector<uint8_t> bytes(kReferenceBytes, 0);
    for (int i = 0; i < 10; ++i)
        AppendBytes(bytes, 1.0f);
    // The count claims 2147483647 children of 12 bytes each, while only 12 bytes follow. The read
    // has to drop the list and log it instead of reserving memory for the claim.
    AppendBytes(bytes, int32_t{0x7FFFFFFF});
    AppendBytes(bytes, int32_t{0});
    AppendBytes(bytes, int64_t{0});
    Transform* t = MakeDetached<Transform>();
    LogCapture log;
    Read(*t, bytes);
    EXPECT_EQ(t->GetChildrenCount(), 0u);
    EXPECT_GE(log.Count(), 1u);
}

TEST_F(TransformTransferTest, CheckConsistencyRepairsPoseAndLinks)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Quaternionf stored;
        Quaternionf repaired;
    };
    // NaN parts become 0 before normalising: (NaN, 0, 0, 2) turns into (0, 0, 0, 2) and then
    // identity, while all NaN leaves zero length, which also ends as identity. (0, 3, 0, 4) has
    // length 5 and gives 0.6 and 0.8.
    const Case cases[] = {
        {{nan, 0, 0, 2}, {0, 0, 0, 1}},
        {{nan, nan, nan, nan}, {0, 0, 0, 1}},
        {{0, 3, 0, 4}, {0, 0.6f, 0, 0.8f}},
        {{0, 0, 0, 0.000001f}, {0, 0, 0, 1}},
    };
    Transform* t = MakeDetached<Transform>();
    for (const Case& c : cases)
    {
        // Position and scale are repaired one component at a time: infinity or NaN becomes 0 and
        // its neighbours stay. A broken scale component also becomes 0, not 1.
        t->SetLocalPoseSerialized(c.stored, Vector3f(inf, 1, 2), Vector3f(1, nan, 1));
        t->CheckConsistency();
        EXPECT_TRUE(CompareApproximately(t->GetLocalRotationSerialized(), c.repaired, 1e-6f));
        EXPECT_EQ(t->GetLocalPositionSerialized(), Vector3f(0, 1, 2));
        EXPECT_EQ(t->GetLocalScaleSerialized(), Vector3f(1, 0, 1));
    }

    Transform* father = MakeDetached<Transform>();
    Transform* other = MakeDetached<Transform>();
    Transform* foreign = MakeDetached<Transform>();
    // The links are one-sided on purpose. T names father as its parent, but father does not list
    // T; foreign belongs to father although T is about to list it.
    t->SetParentInternal(father);
    other->SetParentInternal(t);
    foreign->SetParentInternal(father);
    dynamic_array<Transform*>& children = t->GetChildrenInternal();
    // One good entry, then a null, a child of another parent and two repeats. Only the first entry
    // may stay.
    for (Transform* entry : {other, static_cast<Transform*>(nullptr), foreign, other, other})
        children.push_back(entry);
    LogCapture log;
    t->CheckConsistency();
    ASSERT_EQ(t->GetChildrenCount(), 1u);
    EXPECT_EQ(t->GetChild(0), other);
    EXPECT_EQ(father->FindChild(t), 0u); // the father now lists it
    // Each kind of fault is logged once. The two repeats of other share a single message.
    EXPECT_EQ(log.CountContaining("CheckConsistency: Transform child can't be loaded", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("CheckConsistency: Transform child has another parent", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("CheckConsistency: Transform child is linked multiple times to parent", kLogTypeError), 1u);
    // These links were made by hand between detached transforms, so each is cleared before the
    // fixture tears down.
    for (Transform* x : {t, father, other, foreign})
    {
        x->SetParentInternal(nullptr);
        x->GetChildrenInternal().clear();
    }
}

// The component check attaches the transform to its game object, which builds the hierarchy from the
// pose and the links: it must see them repaired.
TEST_F(TransformTransferTest, CheckConsistencyRepairsBeforeAttachingToTheGameObject)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameObject* gameObject = MakeGameObject("G");
    Transform* t = MakeDetached<Transform>();
    Transform* stray = MakeDetached<Transform>();
    t->SetGameObjectInternal(gameObject); // loaded owner link; the game object does not list it
    t->SetLocalPoseSerialized(Quaternionf(nan, 0, 0, 1), Vector3f(nan, 1, 2), Vector3f(1, 1, 1));
    // Stray has no parent at all, which counts as having another parent than T.
    for (Transform* entry : {static_cast<Transform*>(nullptr), stray})
        t->GetChildrenInternal().push_back(entry);

    LogCapture log;
    t->CheckConsistency();
    // Index 0 shows that the check has added the transform to the game object's component list.
    EXPECT_EQ(gameObject->GetComponentIndex(t), 0);
    EXPECT_EQ(t->GetChildrenCount(), 0u);
    ASSERT_NE(t->GetHierarchyInternal(), nullptr);
    // The count holds T alone. Had the hierarchy been built before the repair, the bad entries
    // would have been part of its input.
    EXPECT_EQ(t->GetHierarchyInternal()->deepChildCount[0], 1u);
    // Read through the ordinary getters now that a hierarchy exists, which shows that the repaired
    // pose went into it.
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(0, 1, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(log.CountContaining("CheckConsistency: Transform child can't be loaded", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("CheckConsistency: Transform child has another parent", kLogTypeError), 1u);
}

// The five layout fields as version-1 "Vector2f" value records; a new one writes its defaults.
TEST_F(TransformTransferTest, RectTransformStoresItsDefaultsAsValueRecords)
{
    UI::RectTransform* rect = MakeDetached<UI::RectTransform>();
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, rect, static_cast<int32_t>(sizeof(UI::RectTransform)));
    builder.BeginTransfer("Base", "RectTransform", rect, kNoTransferMetaFlags);
    rect->VirtualTransfer(builder);
    builder.EndTransfer();
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1);
    for (const char* field : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
    {
        const TypeTreeIterator node = tree.Root().FindChild(field);
        ASSERT_FALSE(node.IsNull()) << field;
        EXPECT_STREQ(node.Type(), "Vector2f");
        // The bit is tested by itself, so other flags on the field do not matter.
        EXPECT_EQ(node.GetNode().m_MetaFlags & 0x200000u, 0x200000u) << field;
        EXPECT_STREQ(node.FirstChild().Name(), "x");
        EXPECT_STREQ(node.FirstChild().Next().Name(), "y");
    }

    const std::vector<uint8_t> bytes = Write(*rect, Transform::kTransferSkipHierarchyLinks);
    ASSERT_EQ(bytes.size(), kReferenceBytes + kPoseBytes + 40);
    // The layout starts after the 12 bytes of the reference and the 40 of the pose, and fills the
    // rest of the 92.
    float layout[10];
    std::memcpy(layout, bytes.data() + kReferenceBytes + kPoseBytes, sizeof(layout));
    // In field order: both anchors at the centre, anchored position 0, size 100 by 100, pivot at
    // the centre.
    const float expected[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 100, 100, 0.5f, 0.5f};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(layout[i], expected[i]) << i;
}

// Every read marks the rectangle stale: the next GetRect uses what was read, even when the stored
// data lacks a field (its value is kept).
TEST_F(TransformTransferTest, RectTransformReadsMarkTheRectangleStale)
{
    UI::RectTransform* source = MakeDetached<UI::RectTransform>();
    source->SetSizeDelta(Vector2f(30, 40));
    source->SetPivot(Vector2f(0, 0));
    TypeTree tree;
    // The tree is built with the same option as the bytes below. If one had the links and the
    // other not, the tree would not describe the data.
    TypeTreeBuilder builder(Transform::kTransferSkipHierarchyLinks, tree, source, static_cast<int32_t>(sizeof(UI::RectTransform)));
    builder.BeginTransfer("Base", "RectTransform", source, kNoTransferMetaFlags);
    source->VirtualTransfer(builder);
    builder.EndTransfer();
    const std::vector<uint8_t> bytes = Write(*source, Transform::kTransferSkipHierarchyLinks);

    UI::RectTransform* copy = MakeDetached<UI::RectTransform>();
    // Differs from the source's (0, 0), so the end of the test can tell a kept pivot from a read
    // one.
    copy->SetPivot(Vector2f(1, 1));
    // This call fills the cached rectangle. Without it nothing could be stale and the last checks
    // would prove little.
    EXPECT_EQ(copy->GetRect().width, 100.0f) << "the rectangle is computed and cached";
    // The stored form without its pivot: the tree's last field renamed away.
    tree.SetName(tree.Root().FindChild("m_Pivot"), "m_Unknown");
    dynamic_array<uint8_t> storage(MemoryLabel::Test);
    // The bytes stay as written; only their description lost the name m_Pivot, so the reader finds
    // no data for that field.
    storage.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader stream(storage);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, storage.size(), Transform::kTransferSkipHierarchyLinks, MemoryLabel::Test);
    // The stream has to be attached before TransferRoot pulls the fields through the reader, and
    // End finishes the read afterwards.
    reader.GetCachedReader().InitRead(stream, 0, storage.size());
    reader.TransferRoot(*copy, "RectTransform");
    reader.GetCachedReader().End();
    EXPECT_EQ(copy->GetPivot(), Vector2f(1, 1)) << "not stored: kept";
    EXPECT_EQ(copy->GetSizeDelta(), Vector2f(30, 40));
    // Both anchors coincide, so the size delta is the whole size, 30. The left edge is minus pivot
    // times width, -1 · 30 = -30; the source's pivot would have given 0.
    const Rectf rect = copy->GetRect();
    EXPECT_EQ(rect.width, 30.0f) << "recomputed from what was read";
    EXPECT_EQ(rect.x, -30.0f) << "with the kept pivot";
}

TEST_F(TransformTransferTest, RectTransformRoundTripsThroughTheSwappingReader)
{
    UI::RectTransform* source = MakeDetached<UI::RectTransform>();
    // No two fields share a value, so a field read from the wrong place would show up.
    source->SetAnchorMin(Vector2f(0.25f, 0.125f));
    source->SetAnchorMax(Vector2f(0.75f, 1.0f));
    source->SetAnchoredPosition(Vector2f(-3, 9));
    source->SetSizeDelta(Vector2f(12, 34));
    source->SetPivot(Vector2f(0.1f, 0.9f));
    // The other byte order: the reference's 4- and 8-byte ids, then 4-byte floats.
    std::vector<uint8_t> swapped = Write(*source, Transform::kTransferSkipHierarchyLinks);
    ASSERT_EQ(swapped.size(), kReferenceBytes + kPoseBytes + 40);
    // Reversal has to follow the width of each value: 4 bytes, then 8. Reversing the long id as
    // two halves would leave those halves in the wrong order.
    std::reverse(swapped.begin(), swapped.begin() + 4);
    std::reverse(swapped.begin() + 4, swapped.begin() + 12);
    // From byte 12 to 92 there are just 4-byte floats, ten of the pose and ten of the layout.
    for (size_t at = kReferenceBytes; at < swapped.size(); at += 4)
        std::reverse(swapped.begin() + std::ptrdiff_t(at), swapped.begin() + std::ptrdiff_t(at + 4));
    UI::RectTransform* copy = MakeDetached<UI::RectTransform>();
    Read<SwappingStreamReader>(*copy, swapped, Transform::kTransferSkipHierarchyLinks);
    // Swapping the bytes back restores the exact bits, so even 0.1f can be compared without a
    // tolerance.
    EXPECT_EQ(copy->GetAnchorMin(), source->GetAnchorMin());
    EXPECT_EQ(copy->GetAnchorMax(), source->GetAnchorMax());
    EXPECT_EQ(copy->GetAnchoredPosition(), source->GetAnchoredPosition());
    EXPECT_EQ(copy->GetSizeDelta(), source->GetSizeDelta());
    EXPECT_EQ(copy->GetPivot(), source->GetPivot());
}

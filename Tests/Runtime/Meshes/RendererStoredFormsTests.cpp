// The stored forms of the line, trail and sprite renderers through the stream back-ends and the type
// tree, and the sprite renderer's creation defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/JsonRoundTrip.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// VirtualTransfer dispatches on the real type, so a plain Object reference is enough. The option
// flags are 0 here and in the readers below, so both sides agree on the layout.
std::vector<uint8_t> Write(Object& object)
{
    return WriteWithOptions(0, [&](StreamWriter& w) { object.VirtualTransfer(w); });
}

// T must be the type that wrote the bytes, since the new object's own VirtualTransfer decides what
// is read and in which order. The caller owns the result and frees it with DestroyAndFreeObject.
template <class T>
T* ReadNew(const std::vector<uint8_t>& bytes)
{
    T* copy = NewObject<T>();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    return copy;
}

// The Begin and End pair opens a root node named "Base" with the object's class name, and the
// fields transferred in between become its children. LastFieldNames relies on that shape.
void BuildTree(Object& object, TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, &object, 0);
    builder.BeginTransfer("Base", object.GetType()->className, &object, kNoTransferMetaFlags);
    object.VirtualTransfer(builder);
    builder.EndTransfer();
}

// The names of the root's last `count` fields.
std::vector<std::string> LastFieldNames(const TypeTree& tree, size_t count)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    // Drops names from the front: with ten children and a count of 3, the first seven go. If the
    // root has fewer children than asked for, all of them are returned. Looking at the tail keeps
    // the tests independent of the fields the base classes write first.
    if (names.size() > count)
        names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(count));
    return names;
}

// Point 1 is deliberately not set, so a test can check what SetVertexCount put there. The
// fractions used are exact in binary, which lets the tests compare floats with EXPECT_EQ. The
// caller frees the line.
LineRenderer* MakeLine()
{
    LineRenderer* line = NewObject<LineRenderer>();
    line->SetVertexCount(3);
    line->SetPosition(0, Vector3f(1, 2, 3));
    line->SetPosition(2, Vector3f(-4, 5, 6));
    line->SetUseWorldSpace(false);
    LineParameters& parameters = line->GetParametersForWrite();
    parameters.widthMultiplier = 0.25f;
    parameters.numCornerVertices = 4;
    parameters.textureMode = 1;
    return line;
}

// Answers 12 for every reference and remembers what it was asked.
class RemapToTwelve : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        // A null reference stays null, while any other ID becomes 12. Both kinds are recorded in
        // seen.
        return instanceID == 0 ? 0 : 12;
    }
    std::vector<int32_t> seen;
};
} // namespace

TEST(RendererStoredForms, LineRendererKeepsPositionsParametersAndSpace)
{
    LineRenderer* source = MakeLine();
    {
        LineRenderer* copy = ReadNew<LineRenderer>(Write(*source));
        ASSERT_EQ(copy->GetVertexCount(), 3);
        EXPECT_EQ(copy->GetPoints()->points[2].y, 5.0f);
        // Point 1 was never assigned in MakeLine, so this zero comes from SetVertexCount and has
        // survived the round trip.
        EXPECT_EQ(copy->GetPoints()->points[1].x, 0.0f) << "a position added by the count is zero";
        EXPECT_FALSE(copy->GetUseWorldSpace());
        EXPECT_EQ(copy->GetParameters()->widthMultiplier, 0.25f);
        EXPECT_EQ(copy->GetParameters()->numCornerVertices, 4);
        EXPECT_EQ(copy->GetParameters()->textureMode, 1);
        DestroyAndFreeObject(copy);
    }

    TypeTree tree(MemoryLabel::Test);
    BuildTree(*source, tree);
    // The names are compared in order, because the order of the fields is part of the stored form.
    EXPECT_EQ(LastFieldNames(tree, 3), (std::vector<std::string>{"m_Positions", "m_Parameters", "m_UseWorldSpace"}));
    DestroyAndFreeObject(source);
}

// A reader that writes into shared points or parameters gives the renderer its own copies first: the
// build jobs keep what they hold.
TEST(RendererStoredForms, LineReadLeavesSharedPointsAndParametersAlone)
{
    LineRenderer* source = MakeLine();
    const std::vector<uint8_t> bytes = Write(*source);
    LineRenderer* target = NewObject<LineRenderer>();
    LineParameters* heldParameters = target->GetParameters();
    // The extra references stand in for a build job that still holds the data. With a second
    // holder, the read may not write in place.
    heldParameters->Retain();
    const LineRenderer::LinePoints* heldPoints = target->GetPoints();
    // GetPoints returns a const pointer but Retain changes the count, hence the cast here and at
    // the matching Release.
    const_cast<LineRenderer::LinePoints*>(heldPoints)->Retain();
    const size_t pointsBefore = heldPoints->points.size();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { target->VirtualTransfer(r); });
    EXPECT_NE(target->GetParameters(), heldParameters);
    // The held block still has the default width of 1, although the bytes carry 0.25 from
    // MakeLine. The new values went into the renderer's own copy.
    EXPECT_EQ(heldParameters->widthMultiplier, 1.0f);
    EXPECT_NE(target->GetPoints(), heldPoints);
    EXPECT_EQ(heldPoints->points.size(), pointsBefore);
    EXPECT_EQ(target->GetVertexCount(), 3);
    // Gives back the two references taken above; the target has already moved on to its own
    // copies.
    heldParameters->Release();
    const_cast<LineRenderer::LinePoints*>(heldPoints)->Release();
    DestroyAndFreeObject(target);
    DestroyAndFreeObject(source);
}

// Files that call the space flag "m_WorldSpace" are read through the field's former name.
TEST(RendererStoredForms, LineReadsTheFormerNameOfTheSpaceFlag)
{
    LineRenderer* source = MakeLine();
    TypeTree tree(MemoryLabel::Test);
    BuildTree(*source, tree);
    TypeTreeIterator last;
    // Walks to the end so that last is the final child. Its name is checked before the renaming,
    // so a new field added after it fails here and not in a confusing way further down.
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        last = child;
    ASSERT_STREQ(last.Name(), "m_UseWorldSpace");
    // Only the description changes, not the bytes. The converting reader matches fields by name,
    // so it finds the flag only if LineRenderer still accepts the former name.
    tree.SetName(last, "m_WorldSpace");
    LineRenderer* copy = NewObject<LineRenderer>();
    ASSERT_TRUE(ReadConverted(tree, Write(*source), *copy, "LineRenderer"));
    EXPECT_FALSE(copy->GetUseWorldSpace());
    EXPECT_EQ(copy->GetVertexCount(), 3);
    DestroyAndFreeObject(copy);
    DestroyAndFreeObject(source);
}

TEST(RendererStoredForms, TrailRendererKeepsItsFieldsAndAnAutodestructTrailItsHistory)
{
    TrailRenderer* source = NewObject<TrailRenderer>();
    source->m_Time = 2.5f;
    source->m_MinVertexDistance = 0.125f;
    source->m_Autodestruct = true;
    source->GetParameters()->widthMultiplier = 3.0f;
    const std::vector<uint8_t> bytes = Write(*source);

    TrailRenderer* copy = NewObject<TrailRenderer>();
    // Set on the target and not on the source, because the history is runtime state and not among
    // the stored fields. Reading must leave it alone as long as the trail auto-destructs.
    copy->SetHadPoints(true);
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    EXPECT_EQ(copy->m_Time, 2.5f);
    EXPECT_EQ(copy->m_MinVertexDistance, 0.125f);
    EXPECT_TRUE(copy->m_Autodestruct);
    EXPECT_TRUE(copy->GetHadPoints());
    EXPECT_EQ(copy->GetParameters()->widthMultiplier, 3.0f);

    source->m_Autodestruct = false;
    // Reads into the same copy again, whose history is still set. This time the stored
    // m_Autodestruct is false, and that alone makes the read clear the flag.
    ReadWithOptions<StreamReader>(Write(*source), 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    EXPECT_FALSE(copy->GetHadPoints()) << "a trail that does not auto-destruct forgets its points";

    TypeTree tree(MemoryLabel::Test);
    BuildTree(*source, tree);
    // The class version is recorded on the root node of the tree.
    EXPECT_EQ(tree.Root().GetNode().m_Version, TrailRenderer::kClassVersion);
    EXPECT_EQ(LastFieldNames(tree, 4),
              (std::vector<std::string>{"m_Time", "m_Parameters", "m_MinVertexDistance", "m_Autodestruct"}));
    DestroyAndFreeObject(copy);
    DestroyAndFreeObject(source);
}

TEST(RendererStoredForms, SpriteRendererKeepsSpriteColourAndFlipsAndRemapsTheSprite)
{
    SpriteRenderer* source = NewObject<SpriteRenderer>();
    // 41 is just an ID with no sprite behind it. The test compares IDs and never resolves the
    // reference.
    source->SetSprite(PPtr<Sprite>(41));
    source->m_Color = ColorRGBAf(0.25f, 0.5f, 0.75f, 0.125f);
    source->m_FlipY = true;
    {
        SpriteRenderer* copy = ReadNew<SpriteRenderer>(Write(*source));
        EXPECT_EQ(copy->GetSprite().GetInstanceID(), 41);
        EXPECT_EQ(copy->m_Color.b, 0.75f);
        EXPECT_EQ(copy->m_Color.a, 0.125f);
        // m_FlipX stays false while m_FlipY is true, so swapping the two fields would show up.
        EXPECT_FALSE(copy->m_FlipX);
        EXPECT_TRUE(copy->m_FlipY);
        DestroyAndFreeObject(copy);
    }

    TypeTree tree(MemoryLabel::Test);
    BuildTree(*source, tree);
    EXPECT_EQ(LastFieldNames(tree, 4), (std::vector<std::string>{"m_Sprite", "m_Color", "m_FlipX", "m_FlipY"}));

    RemapToTwelve functor;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&functor);
    // The remapper goes through the same VirtualTransfer as the readers and writers, passes the
    // references it meets to the functor and stores the answer in the object. The sprite therefore
    // changes from 41 to 12 in source itself.
    source->VirtualTransfer(remapper);
    // Searched for and not compared as a whole list, since the base class may transfer references
    // of its own.
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), 41), functor.seen.end());
    EXPECT_EQ(source->GetSprite().GetInstanceID(), 12);
    DestroyAndFreeObject(source);
}

// A new sprite renderer casts and receives no shadows, uses no probes and draws with the graphics
// settings' default sprite material.
TEST(RendererStoredForms, ANewSpriteRendererTakesTheDefaultSpriteMaterial)
{
    GraphicsSettings* settings = NewObject<GraphicsSettings>();
    GameManager* previous = GetManagerBySlot(kGraphicsSettingsSlot);
    // The settings must be in their slot before the game object is created, because the sprite
    // renderer takes its default material at creation. The former manager is kept for restoring.
    SetManagerBySlot(kGraphicsSettingsSlot, settings);
    settings->SetSpritesDefaultMaterial(PPtr<Material>(77));

    GameObject* object = CreateGameObjectWithComponents("Sprite", {"Transform", "SpriteRenderer"});
    SpriteRenderer* renderer = object->GetComponent<SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), 77);
    EXPECT_EQ(renderer->GetCastShadows(), 0);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetReflectionProbeUsage(), 0);
    EXPECT_EQ(renderer->GetLightProbeUsage(), 0);
    EXPECT_EQ(renderer->m_Color.r, 1.0f);
    EXPECT_EQ(renderer->GetRendererType(), kRendererTypeSprite);
    DestroyGameObjectHierarchy(*object);
    // Processes whatever the renderer queued during its short life, so nothing is left for a later
    // test.
    Renderer::ProcessPendingSceneUpdates(true);

    // The former manager goes back first, so the slot never points at freed settings.
    SetManagerBySlot(kGraphicsSettingsSlot, previous);
    DestroyAndFreeObject(settings);
}

// Lines and trails use no probes; a trail keeps the motion vectors a line drops.
TEST(RendererStoredForms, NewLinesAndTrailsUseNoProbes)
{
    struct Case
    {
        Renderer* renderer;
        int motionVectors;
    };
    // Both renderers are created when the list is built, and each is freed at the end of its own
    // round. The checks are EXPECT and not ASSERT, so a failure still reaches the freeing. The
    // type name in the message tells which of the two failed.
    for (const Case& c : {Case{NewObject<LineRenderer>(), 0}, Case{NewObject<TrailRenderer>(), 1}})
    {
        EXPECT_EQ(c.renderer->GetReflectionProbeUsage(), 0) << Object::GetTypeName(c.renderer);
        EXPECT_EQ(c.renderer->GetLightProbeUsage(), 0) << Object::GetTypeName(c.renderer);
        EXPECT_EQ(c.renderer->GetMotionVectors(), c.motionVectors) << Object::GetTypeName(c.renderer);
        DestroyAndFreeObject(c.renderer);
    }
}

// The content builder's JSON carries every field of the three renderers.
TEST(RendererStoredForms, LineTrailAndSpriteRoundTripThroughJson)
{
    // Generic over the renderer type: it writes source as JSON, reads that into copy and returns
    // the text. Only the line looks at the text; the other two check the copy alone.
    auto roundTrip = [](auto& source, auto& copy) { return JsonRoundTrip(source, copy); };
    LineRenderer* line = MakeLine();
    LineRenderer* lineCopy = NewObject<LineRenderer>();
    const std::string lineText = roundTrip(*line, *lineCopy);
    EXPECT_NE(lineText.find("\"m_UseWorldSpace\""), std::string::npos) << lineText;
    EXPECT_EQ(lineCopy->GetVertexCount(), 3);
    EXPECT_EQ(lineCopy->GetPoints()->points[2].z, 6.0f);
    EXPECT_EQ(lineCopy->GetParameters()->widthMultiplier, 0.25f);
    EXPECT_FALSE(lineCopy->GetUseWorldSpace());

    TrailRenderer* trail = NewObject<TrailRenderer>();
    trail->m_Time = 4.0f;
    // Set through GetParameters and not GetParametersForWrite; the trail is new and nothing else
    // has been given its parameters here.
    trail->GetParameters()->numCapVertices = 5;
    TrailRenderer* trailCopy = NewObject<TrailRenderer>();
    roundTrip(*trail, *trailCopy);
    EXPECT_EQ(trailCopy->m_Time, 4.0f);
    EXPECT_EQ(trailCopy->GetParameters()->numCapVertices, 5);

    SpriteRenderer* sprite = NewObject<SpriteRenderer>();
    sprite->m_FlipX = true;
    sprite->m_Color = ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f);
    SpriteRenderer* spriteCopy = NewObject<SpriteRenderer>();
    roundTrip(*sprite, *spriteCopy);
    EXPECT_TRUE(spriteCopy->m_FlipX);
    EXPECT_EQ(spriteCopy->m_Color.a, 0.75f);

    // The list type is spelled out because pointers to three different classes would not deduce to
    // a common Object pointer.
    for (Object* object : std::initializer_list<Object*>{line, lineCopy, trail, trailCopy, sprite, spriteCopy})
        DestroyAndFreeObject(object);
}

// The text mesh component: its stored form through every back-end, its mesh copied from the cached
// text mesh, the hand-over to the mesh renderer and the rebuilds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;
using TextRenderingPrivate::TextMesh;

namespace
{
constexpr float kEpsilon = 1e-5f;

TextMesh* MakeStoredTextMesh()
{
    TextMesh* mesh = NewObject<TextMesh>();
    mesh->Reset();
    mesh->SetText("Hi\tthere");
    mesh->SetFont(PPtr<Font>(77));
    mesh->SetOffsetZ(-0.5f);
    mesh->SetCharacterSize(2.5f);
    mesh->SetLineSpacing(1.25f);
    mesh->SetAnchor(4);
    mesh->SetAlignment(1);
    mesh->SetTabSize(8.0f);
    mesh->SetFontSize(24);
    mesh->SetFontStyle(3);
    mesh->SetRichText(false);
    mesh->SetColor(ColorRGBA32(10, 20, 30, 40));
    return mesh;
}

void ExpectSameFields(const TextMesh& copy, PPtr<Font> font = PPtr<Font>(77))
{
    EXPECT_STREQ(copy.GetText().c_str(), "Hi\tthere");
    EXPECT_EQ(copy.GetFontReference(), font);
    EXPECT_EQ(copy.GetOffsetZ(), -0.5f);
    EXPECT_EQ(copy.GetCharacterSize(), 2.5f);
    EXPECT_EQ(copy.GetLineSpacing(), 1.25f);
    EXPECT_EQ(copy.GetAnchor(), 4);
    EXPECT_EQ(copy.GetAlignment(), 1);
    EXPECT_EQ(copy.GetTabSize(), 8.0f);
    EXPECT_EQ(copy.GetFontSize(), 24);
    EXPECT_EQ(copy.GetFontStyle(), 3);
    EXPECT_FALSE(copy.GetRichText());
    EXPECT_EQ(copy.GetColor(), ColorRGBA32(10, 20, 30, 40));
}

std::vector<uint8_t> Write(Object& object)
{
    return WriteWithOptions(0, [&](StreamWriter& w) { object.VirtualTransfer(w); });
}

// The fields after the component's, as a stream holds them (the font reference's bytes are given).
StoredBytes OwnFields(bool reversed, size_t fontReferenceBytes)
{
    StoredBytes bytes(reversed);
    bytes.AddText("Hi\tthere").AlignTo4();
    bytes.Add(-0.5f).Add(2.5f).Add(1.25f).Add<int16_t>(4).Add<int16_t>(1).Add(8.0f).Add<int32_t>(24).Add<int32_t>(3);
    bytes.Add<uint8_t>(0).AlignTo4();
    for (size_t i = 0; i < fontReferenceBytes; ++i)
        bytes.Add<uint8_t>(0);
    return bytes;
}

class RemapFont : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID == 77 ? 78 : instanceID;
    }
    std::vector<int32_t> seen;
};

// Positions of the mesh's vertices.
std::vector<Vector3f> Positions(const Mesh& mesh)
{
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    if (!positions.empty())
        mesh.ExtractVertexArray(positions.data());
    return positions;
}

std::vector<Vector2f> UVs(const Mesh& mesh)
{
    std::vector<Vector2f> uvs(mesh.GetVertexCount());
    if (!uvs.empty())
        mesh.ExtractUVSetFloat(0, &uvs[0].x, 2);
    return uvs;
}

class TextMeshes : public testing::Test
{
protected:
    void SetUp() override { m_Font = MakeMetricFont(); }
    void TearDown() override
    {
        for (TextMesh* mesh : m_Free)
            DestroyAndFreeObject(mesh);
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        FlushTextMeshGenerators();
        DestroyAndFreeObject(m_Font);
    }

    GameObject* MakeGameObject(std::initializer_list<const char*> components)
    {
        GameObject* gameObject = CreateGameObjectWithComponents("Text", components);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    TextMesh* FreeTextMesh(const char* text)
    {
        TextMesh* mesh = NewObject<TextMesh>();
        mesh->Reset();
        mesh->SetText(text);
        mesh->SetFont(m_Font);
        m_Free.push_back(mesh);
        return mesh;
    }

    Font* m_Font = nullptr;
    std::vector<int32_t> m_GameObjects;
    std::vector<TextMesh*> m_Free;
};
} // namespace

TEST(TextMeshStoredForm, FieldsInOrderThroughTheTypeTreeStreamsJsonAndTheRemapper)
{
    TextMesh* source = MakeStoredTextMesh();
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*source, tree, 0);
    const std::vector<std::string> expected = {"m_GameObject:PPtr<GameObject>", "m_Text:string",       "m_OffsetZ:float",
                                               "m_CharacterSize:float",        "m_LineSpacing:float", "m_Anchor:SInt16",
                                               "m_Alignment:SInt16",           "m_TabSize:float",     "m_FontSize:int",
                                               "m_FontStyle:int",              "m_RichText:bool",     "m_Font:PPtr<Font>",
                                               "m_Color:ColorRGBA"};
    EXPECT_EQ(ChildFields(tree), expected);
    EXPECT_EQ(tree.Root().GetNode().m_Version, TextMesh::kClassVersion);
    EXPECT_EQ(TextMesh::kClassVersion, 3);
    ASSERT_TRUE(tree.Root().FindChild("m_Color.rgba"));
    EXPECT_STREQ(tree.Root().FindChild("m_Color.rgba").Type(), "unsigned int");
    EXPECT_EQ(tree.Root().FindChild("m_Color").GetNode().m_Version, 2);

    // The stream form: the colour's bytes are r, g, b, a.
    const std::vector<uint8_t> bytes = Write(*source);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{10, 20, 30, 40}));
    TextMesh* copy = NewObject<TextMesh>();
    EXPECT_EQ(ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); }), bytes.size());
    ExpectSameFields(*copy);

    // Through the stored tree field by field.
    TextMesh* converted = NewObject<TextMesh>();
    EXPECT_TRUE(ReadConverted(tree, bytes, *converted, "TextMesh", 0, nullptr, false));
    ExpectSameFields(*converted);

    // JSON.
    JsonTransferWriter writer;
    source->Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    TextMesh* fromJson = NewObject<TextMesh>();
    JsonTransferReader reader(text.c_str());
    fromJson->Transfer(reader);
    ExpectSameFields(*fromJson);

    RemapFont functor;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&functor);
    source->VirtualTransfer(remapper);
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), 77), functor.seen.end());
    EXPECT_EQ(source->GetFontReference().GetInstanceID(), 78);

    for (TextMesh* mesh : {source, copy, converted, fromJson})
        DestroyAndFreeObject(mesh);
}

// The other byte order: every number reversed, the colour's four bytes still r, g, b, a.
TEST(TextMeshStoredForm, TheSwappingReaderKeepsTheColourBytesInOrder)
{
    TextMesh* source = MakeStoredTextMesh();
    source->SetFont(PPtr<Font>());
    const std::vector<uint8_t> bytes = Write(*source);
    TextMesh* bare = NewObject<TextMesh>();
    const size_t componentBytes = WriteWithOptions(0, [&](StreamWriter& w) { bare->Tavix::Component::VirtualTransfer(w); }).size();
    const size_t ownBytes = OwnFields(false, 0).Bytes().size();
    ASSERT_GT(bytes.size(), componentBytes + ownBytes + 4);
    const size_t fontBytes = bytes.size() - componentBytes - ownBytes - 4;
    ASSERT_EQ(OwnFields(false, fontBytes).Bytes(), std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(componentBytes), bytes.end() - 4))
        << "the stream layout is the one the stored form names";

    std::vector<uint8_t> swapped(bytes.begin(), bytes.begin() + std::ptrdiff_t(componentBytes)); // all zero
    const StoredBytes own = OwnFields(true, fontBytes);
    swapped.insert(swapped.end(), own.Bytes().begin(), own.Bytes().end());
    swapped.insert(swapped.end(), {10, 20, 30, 40});
    TextMesh* copy = NewObject<TextMesh>();
    EXPECT_EQ(ReadWithOptions<SwappingStreamReader>(swapped, 0, [&](SwappingStreamReader& r) { copy->VirtualTransfer(r); }), swapped.size());
    ExpectSameFields(*copy, PPtr<Font>());
    for (TextMesh* mesh : {source, bare, copy})
        DestroyAndFreeObject(mesh);
}

// Reset: left, upper-left, size 1, spacing 1, tab 4, no offset; construction: white, rich text, font's size.
TEST_F(TextMeshes, ResetDefaultsGiveGlyphsATenthOfTheirPixelsUpright)
{
    TextMesh* text = FreeTextMesh("cd e");
    EXPECT_EQ(text->GetMeshIfCreated(), nullptr) << "made on first use";
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_EQ(text->GetCharacterSize(), 1.0f);
    EXPECT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_EQ(text->GetColor(), ColorRGBA32::white);
    EXPECT_TRUE(text->GetRichText());
    ASSERT_FLOAT_EQ(m_Font->Impl().m_PixelScale, 0.1f);
    text->ApplyToMesh();

    Mesh* mesh = text->GetMeshIfCreated();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetHideFlags(), 61u);
    const std::vector<uint16_t> units = Units("cd e");
    const Mesh* source = GetTextMeshGenerator(units.data(), int(units.size()), m_Font, 0, 0, true, false, ColorRGBA32::white, 0, 0.0f,
                                              4.0f, 1.0f, 1.0f, 0)
                             ->GetMesh();
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), source->GetVertexCount());
    ASSERT_EQ(mesh->GetSubMeshCount(), source->GetSubMeshCount());

    // The first glyph: a 5 x 8 pixel quad becomes 0.5 x 0.8, hanging below the origin with y up; each
    // vertex keeps its texture coordinate, so the top of the glyph image is at the top.
    const std::vector<Vector3f> positions = Positions(*mesh), laidOut = Positions(*source);
    const std::vector<Vector2f> uvs = UVs(*mesh), laidOutUVs = UVs(*source);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (int v = 0; v < 4; ++v)
    {
        minX = std::min(minX, positions[size_t(v)].x), maxX = std::max(maxX, positions[size_t(v)].x);
        minY = std::min(minY, positions[size_t(v)].y), maxY = std::max(maxY, positions[size_t(v)].y);
        EXPECT_NEAR(positions[size_t(v)].y, -0.1f * laidOut[size_t(v)].y, kEpsilon) << "mirrored";
        EXPECT_EQ(uvs[size_t(v)], laidOutUVs[size_t(v)]);
        EXPECT_EQ(positions[size_t(v)].z, 0.0f);
    }
    EXPECT_NEAR(minX, 0.0f, kEpsilon);
    EXPECT_NEAR(maxX, 0.5f, kEpsilon);
    EXPECT_NEAR(minY, -0.8f, kEpsilon);
    EXPECT_NEAR(maxY, 0.0f, kEpsilon);
    // The bounds go through the same matrix: the text rectangle 22 x 10 becomes 2.2 x 1 below the origin.
    EXPECT_NEAR(mesh->GetLocalAABB().GetMin().x, 0.0f, kEpsilon);
    EXPECT_NEAR(mesh->GetLocalAABB().GetMax().x, 2.2f, kEpsilon);
    EXPECT_NEAR(mesh->GetLocalAABB().GetMax().y, 0.0f, kEpsilon);
    EXPECT_NEAR(mesh->GetLocalAABB().GetMin().y, -1.0f, kEpsilon);

    // The cache dropping its entry leaves the copy alone.
    FlushTextMeshGenerators();
    EXPECT_EQ(Positions(*mesh), positions);
}

// Anchor and alignment place the text about the origin; size and depth offset scale and move it.
TEST_F(TextMeshes, AnchorAlignmentSizeAndOffsetPlaceTheText)
{
    struct Case
    {
        int anchor, alignment;
        float characterSize, offsetZ;
        float minX, maxX, minY, maxY;
    };
    // "cd e": 22 x 10 pixels at pixel scale 0.1.
    const Case cases[] = {
        {0, 0, 1.0f, 0.0f, 0.0f, 2.2f, -1.0f, 0.0f},   // upper left
        {2, 2, 1.0f, 0.0f, -2.2f, 0.0f, -1.0f, 0.0f},  // upper right: the right edge on the origin
        {4, 1, 1.0f, 0.0f, -1.1f, 1.1f, -0.5f, 0.5f},  // middle centre
        {8, 2, 2.0f, 0.25f, -4.4f, 0.0f, 0.0f, 2.0f},  // lower right, twice the size
        {6, 0, 1.0f, -1.0f, 0.0f, 2.2f, 0.0f, 1.0f},   // lower left
    };
    for (const Case& c : cases)
    {
        TextMesh* text = FreeTextMesh("cd e");
        text->SetAnchor(c.anchor);
        text->SetAlignment(c.alignment);
        text->SetCharacterSize(c.characterSize);
        text->SetOffsetZ(c.offsetZ);
        text->ApplyToMesh();
        const AABB& box = text->GetMeshIfCreated()->GetLocalAABB();
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor << " alignment " << c.alignment);
        EXPECT_NEAR(box.GetMin().x, c.minX, kEpsilon);
        EXPECT_NEAR(box.GetMax().x, c.maxX, kEpsilon);
        EXPECT_NEAR(box.GetMin().y, c.minY, kEpsilon);
        EXPECT_NEAR(box.GetMax().y, c.maxY, kEpsilon);
        for (const Vector3f& p : Positions(*text->GetMeshIfCreated()))
            EXPECT_EQ(p.z, c.offsetZ);
    }
}

TEST_F(TextMeshes, WithoutAnyFontTheMeshIsEmptyAndNothingBreaks)
{
    TextMesh* text = FreeTextMesh("abc");
    text->ApplyToMesh();
    ASSERT_GT(text->GetMeshIfCreated()->GetVertexCount(), 0u);
    text->SetFont(PPtr<Font>());
    if (GetBuiltinFont() == nullptr)
    {
        text->ApplyToMesh();
        EXPECT_EQ(text->GetMeshIfCreated()->GetVertexCount(), 0u);
        EXPECT_EQ(text->GetFont(), nullptr);
    }
}

// The renderer gets the mesh when either arrives; a missing first material becomes the font's, a
// present one stays; the mesh goes with the component and the renderer draws nothing then.
TEST_F(TextMeshes, TheMeshRendererGetsTheMeshAndTheFontsMaterial)
{
    Material* fontMaterial = NewObject<Material>();
    Material* own = NewObject<Material>();
    m_Font->SetMaterial(fontMaterial);

    GameObject* gameObject = MakeGameObject({"Transform"});
    gameObject->Activate();
    TextMesh* text = static_cast<TextMesh*>(AddComponentByName(gameObject, "TextMesh", nullptr));
    ASSERT_NE(text, nullptr);
    MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr) << "a text mesh needs a mesh renderer";
    ASSERT_NE(text->GetMeshIfCreated(), nullptr) << "built when added to an active game object";
    EXPECT_EQ(renderer->GetSharedMeshID(), text->GetMeshIfCreated()->GetInstanceID());
    renderer->SetMaterial(own, 0);
    text->SetFont(m_Font);
    text->SetupMeshRenderer();
    EXPECT_EQ(renderer->GetMaterial(0), PPtr<Material>(own)) << "a resolving material stays";

    // A renderer added after the text mesh gets its mesh, and its empty slot the font's material.
    GameObject* second = MakeGameObject({"Transform"});
    second->Activate();
    TextMesh* secondText = NewObject<TextMesh>();
    secondText->Reset();
    secondText->SetFont(m_Font);
    second->AttachComponent(secondText);
    MeshRenderer* late = static_cast<MeshRenderer*>(AddComponentByName(second, "MeshRenderer", nullptr));
    ASSERT_NE(late, nullptr);
    ASSERT_NE(secondText->GetMeshIfCreated(), nullptr);
    EXPECT_EQ(late->GetSharedMeshID(), secondText->GetMeshIfCreated()->GetInstanceID());
    ASSERT_EQ(late->GetMaterialCount(), 1);
    EXPECT_EQ(late->GetMaterial(0), PPtr<Material>(fontMaterial));

    // An inactive game object is left alone until it is activated.
    GameObject* inactive = MakeGameObject({"Transform", "MeshRenderer", "TextMesh"});
    TextMesh* sleeping = inactive->GetComponent<TextMesh>();
    sleeping->SetFont(m_Font);
    sleeping->SetText("zz");
    sleeping->SetupMeshRenderer();
    EXPECT_EQ(inactive->GetComponent<MeshRenderer>()->GetSharedMeshID(), 0);
    inactive->Activate();
    ASSERT_NE(sleeping->GetMeshIfCreated(), nullptr);
    EXPECT_EQ(inactive->GetComponent<MeshRenderer>()->GetSharedMeshID(), sleeping->GetMeshIfCreated()->GetInstanceID());
    EXPECT_GT(sleeping->GetMeshIfCreated()->GetVertexCount(), 0u);

    // Destroying the component destroys its mesh and takes it from the renderer.
    const int32_t meshID = sleeping->GetMeshIfCreated()->GetInstanceID();
    DestroyObjectCheckedForced(sleeping);
    EXPECT_EQ(FindRegisteredObject(meshID), nullptr);
    MeshRenderer* orphan = inactive->GetComponent<MeshRenderer>();
    orphan->UpdateCachedMesh();
    EXPECT_EQ(orphan->GetCachedMesh(), nullptr);

    m_Font->SetMaterial(PPtr<Material>());
    DestroyAndFreeObject(fontMaterial);
    DestroyAndFreeObject(own);
}

// New glyphs anywhere in a dynamic font texture rebuild every text mesh, its texture coordinates too.
TEST_F(TextMeshes, AFontTextureRebuildRebuildsEveryTextMesh)
{
    Font* dynamic = MakeDynamicFont(16);
    TextMesh* first = FreeTextMesh("ab");
    TextMesh* second = FreeTextMesh("cd");
    first->SetFont(dynamic);
    second->SetFont(dynamic);
    first->ApplyToMesh();
    second->ApplyToMesh();
    const std::vector<Vector2f> before = UVs(*first->GetMeshIfCreated());
    second->SetText("cde");

    RebuildAllFontTextures();
    EXPECT_EQ(second->GetMeshIfCreated()->GetVertexCount(), 12u + 4u) << "three glyphs and the line end";
    // The reset texture places "a" and "b" anew; their quads name where they are now.
    const std::vector<uint16_t> units = Units("ab");
    const Mesh* current = GetTextMeshGenerator(units.data(), 2, dynamic, 0, 0, true, false, ColorRGBA32::white, 0, 0.0f, 4.0f, 1.0f,
                                               1.0f, 0)
                              ->GetMesh();
    EXPECT_EQ(UVs(*first->GetMeshIfCreated()), UVs(*current));
    EXPECT_EQ(before.size(), UVs(*current).size());

    FlushTextMeshGenerators();
    for (TextMesh* mesh : m_Free)
        DestroyAndFreeObject(mesh);
    m_Free.clear();
    DestroyFont(dynamic);
}

// A text mesh whose own rebuild grows the font texture: the other text meshes are rebuilt once it is
// done (not from inside it), and their quads name where their glyphs are now.
TEST_F(TextMeshes, ARebuildThatGrowsTheTextureRebuildsTheOthersAfterwards)
{
    Font* dynamic = MakeDynamicFont(16);
    TextMesh* small = FreeTextMesh("ab");
    small->SetFont(dynamic);
    small->ApplyToMesh();
    const uint32_t sizeBefore = dynamic->Impl().textureWidth;

    TextMesh* large = FreeTextMesh(PrintableAscii().c_str());
    large->SetFont(dynamic);
    large->SetFontSize(120);
    large->ApplyToMesh();
    ASSERT_GT(dynamic->Impl().textureWidth, sizeBefore) << "the texture grew";

    const std::vector<uint16_t> units = Units("ab");
    const Mesh* current = GetTextMeshGenerator(units.data(), 2, dynamic, 0, 0, true, false, ColorRGBA32::white, 0, 0.0f, 4.0f, 1.0f,
                                               1.0f, 0)
                              ->GetMesh();
    EXPECT_EQ(UVs(*small->GetMeshIfCreated()), UVs(*current));
    EXPECT_GT(large->GetMeshIfCreated()->GetVertexCount(), 0u);

    FlushTextMeshGenerators();
    for (TextMesh* mesh : m_Free)
        DestroyAndFreeObject(mesh);
    m_Free.clear();
    DestroyFont(dynamic);
}

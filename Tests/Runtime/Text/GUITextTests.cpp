// The GUI text element: its stored form, the font and material fallbacks with their messages, the
// screen rectangle and the script material call.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GUI.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;
using TextRenderingPrivate::GUIText;

namespace
{
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// The fields get values unlike their defaults, so one that is lost on the way shows up. 77 and 88
// are plain instance ids, since only the numbers have to survive. ExpectSameFields repeats the
// values by hand; change both together.
GUIText* MakeStoredText()
{
    GUIText* text = NewObject<GUIText>();
    text->Reset();
    text->SetText("Score\t12");
    text->SetAnchor(5);
    text->SetAlignment(2);
    text->SetPixelOffset(Vector2f(1.5f, -2.0f));
    text->SetLineSpacing(1.5f);
    text->SetTabSize(2.0f);
    text->SetFont(PPtr<Font>(77));
    text->SetMaterialID(88);
    text->SetFontSize(18);
    text->SetFontStyle(2);
    text->SetColor(ColorRGBA32(1, 2, 3, 4));
    text->SetPixelCorrect(false);
    text->SetRichText(false);
    return text;
}

void ExpectSameFields(const GUIText& copy)
{
    EXPECT_STREQ(copy.GetText().c_str(), "Score\t12");
    EXPECT_EQ(copy.GetAnchor(), 5);
    EXPECT_EQ(copy.GetAlignment(), 2);
    EXPECT_EQ(copy.GetPixelOffset(), Vector2f(1.5f, -2.0f));
    EXPECT_EQ(copy.GetLineSpacing(), 1.5f);
    EXPECT_EQ(copy.GetTabSize(), 2.0f);
    EXPECT_EQ(copy.GetFontReference().GetInstanceID(), 77);
    EXPECT_EQ(copy.GetMaterialID(), 88);
    EXPECT_EQ(copy.GetFontSize(), 18);
    EXPECT_EQ(copy.GetFontStyle(), 2);
    EXPECT_EQ(copy.GetColor(), ColorRGBA32(1, 2, 3, 4));
    EXPECT_FALSE(copy.GetPixelCorrect());
    EXPECT_FALSE(copy.GetRichText());
}

// Returns each id unchanged, so remapping with it only records which references an object reports
// and leaves the object as it was.
class CollectReferences : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID;
    }
    std::vector<int32_t> seen;
};

// A 1024 x 768 screen, the metric font (pixel scale 0.1) and its material.
class GUITexts : public testing::Test
{
protected:
    // The screen manager is shared by the process, so one that exists already is used and left in
    // place; m_OwnsScreen tells TearDown whether to remove it.
    void SetUp() override
    {
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(kScreenWidth, kScreenHeight);
        m_Font = MakeMetricFont();
        m_Material = Material::CreateMaterial(nullptr, 0);
        m_Font->SetMaterial(m_Material);
    }
    void TearDown() override
    {
        // The objects are looked up by id, so one that is already gone is skipped, and they go
        // first because their texts use the font. The cached meshes are flushed before the font
        // they were laid out with is destroyed.
        for (int32_t id : m_GameObjects)
        {
            if (GameObject* gameObject = dynamic_cast<GameObject*>(FindRegisteredObject(id)))
                DestroyGameObjectHierarchy(*gameObject);
        }
        FlushTextMeshGenerators();
        DestroyAndFreeObject(m_Font);
        DestroyAndFreeObject(m_Material);
        ScreenManagerIPhone::SetScreenSize(0, 0);
        if (m_OwnsScreen)
            CleanupScreenManager();
    }

    // The object is not activated: the tests ask the element itself and need no layer to find it.
    GUIText* AddText(const char* text, const Vector3f& position, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f))
    {
        GameObject* gameObject = CreateGameObjectWithComponents("GUIText", {"Transform", "GUIText"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->FindTransform()->SetLocalPositionNotify(position);
        gameObject->FindTransform()->SetLocalScale(scale);
        GUIText* element = gameObject->GetComponent<GUIText>();
        element->SetText(text);
        element->SetFont(m_Font);
        return element;
    }

    Font* m_Font = nullptr;
    Material* m_Material = nullptr;
    std::vector<int32_t> m_GameObjects;
    bool m_OwnsScreen = false;
};
} // namespace

// Sends the same field values through the type tree, the stream, the converting reader, the
// byte-swapping reader, JSON and the id remapper. These are separate back ends, so a field added
// to the transfer has to hold in all of them.
TEST(GUITextStoredForm, FieldsInOrderThroughEveryBackEnd)
{
    GUIText* source = MakeStoredText();
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*source, tree, 0);
    const std::vector<std::string> expected = {
        "m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8",      "m_Text:string",         "m_Anchor:SInt16",
        "m_Alignment:SInt16",            "m_PixelOffset:Vector2f", "m_LineSpacing:float", "m_TabSize:float",
        "m_Font:PPtr<Font>",             "m_Material:PPtr<Material>", "m_FontSize:int",   "m_FontStyle:int",
        "m_Color:ColorRGBA",             "m_PixelCorrect:bool",  "m_RichText:bool"};
    EXPECT_EQ(ChildFields(tree), expected);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
    EXPECT_EQ(tree.Root().FindChild("m_PixelOffset").GetNode().m_MetaFlags & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().FindChild("m_Color").GetNode().m_Version, 2);

    // No alignment after the two flags: the stream ends with the colour's r, g, b, a and both bytes.
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& w) { source->VirtualTransfer(w); });
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 6, bytes.end()), (std::vector<uint8_t>{1, 2, 3, 4, 0, 0}));
    GUIText* copy = NewObject<GUIText>();
    // The byte count is compared too: a reader that stops early or reads too far could still give
    // correct fields.
    EXPECT_EQ(ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); }), bytes.size());
    ExpectSameFields(*copy);

    GUIText* converted = NewObject<GUIText>();
    // The tree is the current one, so this takes the converting route without any change of
    // version.
    EXPECT_TRUE(ReadConverted(tree, bytes, *converted, "GUIText", 0, nullptr, false));
    ExpectSameFields(*converted);

    // The other byte order (references null, so their bytes read the same either way): the numbers
    // reversed, the colour's bytes still in order.
    GUIText* unlinked = MakeStoredText();
    unlinked->SetFont(PPtr<Font>());
    unlinked->SetMaterialID(0);
    const std::vector<uint8_t> plain = WriteWithOptions(0, [&](StreamWriter& w) { unlinked->VirtualTransfer(w); });
    // The base class part is measured on its own, so that it can be taken over unchanged from the
    // plain bytes.
    const size_t behaviourBytes = WriteWithOptions(0, [&](StreamWriter& w) { unlinked->Behaviour::VirtualTransfer(w); }).size();
    StoredBytes swapped(true);
    // The text's own fields in stored order, up to the first reference. The two shorts share four
    // bytes, with no padding between them.
    swapped.AddText("Score\t12").AlignTo4().Add<int16_t>(5).Add<int16_t>(2).Add(1.5f).Add(-2.0f).Add(1.5f).Add(2.0f);
    // After the references come two ints, four colour bytes and two flags: 8 + 4 + 2 = 14 bytes.
    const size_t fixedTail = 2 * sizeof(int32_t) + 4 + 2;
    // Also guards the subtraction below, which is unsigned and would wrap to a huge count.
    ASSERT_GT(plain.size(), behaviourBytes + swapped.Bytes().size() + fixedTail);
    // What remains is the font and the material reference. Taking their size from the real stream
    // keeps the test independent of how a reference is stored; being null, they are filled in as
    // zeros.
    const size_t referenceBytes = plain.size() - behaviourBytes - swapped.Bytes().size() - fixedTail;
    for (size_t i = 0; i < referenceBytes; ++i)
        swapped.Add<uint8_t>(0);
    // The colour goes in byte by byte; as one swapped 32-bit number it would come out as 4, 3, 2,
    // 1.
    swapped.Add<int32_t>(18).Add<int32_t>(2).Add<uint8_t>(1).Add<uint8_t>(2).Add<uint8_t>(3).Add<uint8_t>(4);
    swapped.Add<uint8_t>(0).Add<uint8_t>(0);
    std::vector<uint8_t> reversed(plain.begin(), plain.begin() + std::ptrdiff_t(behaviourBytes));
    reversed.insert(reversed.end(), swapped.Bytes().begin(), swapped.Bytes().end());
    GUIText* fromReversed = NewObject<GUIText>();
    EXPECT_EQ(ReadWithOptions<SwappingStreamReader>(reversed, 0, [&](SwappingStreamReader& r) { fromReversed->VirtualTransfer(r); }),
              reversed.size());
    EXPECT_EQ(fromReversed->GetColor(), ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ(fromReversed->GetAnchor(), 5);
    EXPECT_EQ(fromReversed->GetAlignment(), 2);
    EXPECT_EQ(fromReversed->GetPixelOffset(), Vector2f(1.5f, -2.0f));
    EXPECT_EQ(fromReversed->GetTabSize(), 2.0f);
    EXPECT_EQ(fromReversed->GetFontSize(), 18);
    EXPECT_EQ(fromReversed->GetFontStyle(), 2);
    EXPECT_STREQ(fromReversed->GetText().c_str(), "Score\t12");

    JsonTransferWriter writer;
    source->Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    GUIText* fromJson = NewObject<GUIText>();
    JsonTransferReader reader(text.c_str());
    fromJson->Transfer(reader);
    ExpectSameFields(*fromJson);

    CollectReferences functor;
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&functor);
    source->VirtualTransfer(remapper);
    // The base class has a reference to its game object as well, so the ids are searched for
    // instead of comparing the whole list.
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), 77), functor.seen.end());
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), 88), functor.seen.end());

    for (GUIText* t : {source, copy, converted, unlinked, fromReversed, fromJson})
        DestroyAndFreeObject(t);
}

// Reset: upper left, left aligned, pixel-correct, tab 4, spacing 1; construction: white rich text.
TEST_F(GUITexts, ResetGivesWhitePixelCorrectUpperLeftText)
{
    // AddText sets just the text and the font, so the rest is as creation left it.
    GUIText* text = AddText("ab", Vector3f(0, 0, 0));
    EXPECT_EQ(text->GetAnchor(), 0);
    EXPECT_EQ(text->GetAlignment(), 0);
    EXPECT_TRUE(text->GetPixelCorrect());
    EXPECT_EQ(text->GetTabSize(), 4.0f);
    EXPECT_EQ(text->GetLineSpacing(), 1.0f);
    EXPECT_EQ(text->GetPixelOffset(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(text->GetColor(), ColorRGBA32::white);
    EXPECT_TRUE(text->GetRichText());
    EXPECT_EQ(text->GetFontSize(), 0);
}

// Its own material wins, the font's stands in for a missing one; with no font at all the built-in
// font is asked for, and its absence is said and leaves nothing to draw with.
TEST_F(GUITexts, FontAndMaterialFallBackToTheFontsAndTheBuiltinFont)
{
    GUIText* text = AddText("ab", Vector3f(0, 0, 0));
    Font* font = nullptr;
    Material* material = nullptr;
    text->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, m_Font);
    EXPECT_EQ(material, m_Material) << "the font's material";

    Material* own = Material::CreateMaterial(nullptr, 0);
    text->SetMaterial(own);
    EXPECT_EQ(text->GetMaterialID(), own->GetInstanceID());
    EXPECT_EQ(text->GetMaterial(), own);
    text->SetMaterial(nullptr);
    EXPECT_EQ(text->GetMaterialID(), 0);

    // Runs only where there is no built-in font, since the messages depend on its absence.
    if (GetBuiltinFont() == nullptr)
    {
        LogCapture log;
        text->SetFont(PPtr<Font>());
        text->GetFontAndMaterial(font, material);
        EXPECT_EQ(font, nullptr);
        EXPECT_EQ(material, nullptr);
        EXPECT_EQ(log.CountContaining("Couldn't load default font!"), 1u);
        // No font means no layout, hence the empty rectangle. This call logs the message once
        // more, which the count of 3 below includes.
        EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 10, 10)), Rectf(0, 0, 0, 0));

        // A font without material looks for the built-in material too.
        text->SetFont(m_Font);
        m_Font->SetMaterial(PPtr<Material>());
        // Both results come back null although the text has a font: without a material neither of
        // them is handed out.
        text->GetFontAndMaterial(font, material);
        EXPECT_EQ(font, nullptr);
        EXPECT_EQ(material, nullptr);
        EXPECT_EQ(log.CountContaining("Couldn't load default font!"), 3u) << "the rectangle asked too";
    }
    DestroyAndFreeObject(own);
}

// Pixel-correct rectangles sit on whole screen pixels: (0.5, 0.5) of 1024 x 768 with offset (0.3, 0)
// is (512, 384), since floor(512 + 0.3 + 0.5) = 512. The text ("cd e": 22 x 10) hangs below an upper
// anchor, is centred on a centre column, and the alignment moves the drawing only.
TEST_F(GUITexts, ScreenRectanglesFollowAnchorPixelSnappingAndScale)
{
    GUIText* text = AddText("cd e", Vector3f(0.5f, 0.5f, 0.0f));
    text->SetPixelOffset(Vector2f(0.3f, 0.0f));
    // The rectangle's y is its lower edge and y runs upward, so text 10 high that hangs from 384
    // starts at 384 - 10 = 374. The result is in screen pixels although the rectangle passed in is
    // 1 x 1.
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 1, 1)), Rectf(512.0f, 374.0f, 22.0f, 10.0f)) << "upper left: below and right";
    text->SetAnchor(1);
    text->SetAlignment(1);
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 1, 1)), Rectf(501.0f, 374.0f, 22.0f, 10.0f)) << "centred: 512 - 11 to 512 + 11";
    text->SetAnchor(8);
    text->SetAlignment(0);
    // The right edge sits at 512, so x is 512 - 22 = 490, and y is the position itself.
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 1, 1)), Rectf(490.0f, 384.0f, 22.0f, 10.0f)) << "lower right: above and left";
    text->SetPixelOffset(Vector2f(0.7f, -1.6f));
    // x snaps to floor(512 + 0.7 + 0.5) = 513, and 513 - 22 = 491; y snaps to floor(384 - 1.6 +
    // 0.5) = 382.
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 1, 1)), Rectf(491.0f, 382.0f, 22.0f, 10.0f));

    // Scaled text: a font pixel is 0.05 x pixel scale x the transform's scale of the screen, and the
    // rectangle is turned upward.
    GUIText* scaled = AddText("cd e", Vector3f(0.25f, 0.75f, 0.0f), Vector3f(2.0f, 4.0f, 1.0f));
    scaled->SetPixelCorrect(false);
    const Rectf r = scaled->GetScreenRect(Rectf(0, 0, 1, 1));
    // sx = 0.01 and sy = 0.02, so the text is 1024 x 22 x 0.01 = 225.28 wide and 768 x 10 x 0.02 =
    // 153.6 high, and y is 576 - 153.6 = 422.4, with no snapping to whole pixels.
    const float sx = 2.0f * 0.05f * 0.1f, sy = 4.0f * 0.05f * 0.1f;
    EXPECT_FLOAT_EQ(r.x, 1024.0f * 0.25f);
    EXPECT_FLOAT_EQ(r.width, 1024.0f * 22.0f * sx);
    EXPECT_FLOAT_EQ(r.height, 768.0f * 10.0f * sy);
    EXPECT_FLOAT_EQ(r.y, 768.0f * 0.75f - r.height) << "below the position";

    text->SetText("");
    // An empty text gives the zero rectangle, not one of zero size at its position.
    EXPECT_EQ(text->GetScreenRect(Rectf(0, 0, 1, 1)), Rectf(0, 0, 0, 0));
}

// Equal texts with equal settings draw one cached mesh.
TEST_F(GUITexts, TwoEqualTextsShareOneCachedMesh)
{
    GUIText* first = AddText("same", Vector3f(0.1f, 0.1f, 0.0f));
    GUIText* second = AddText("same", Vector3f(0.9f, 0.9f, 0.0f));
    // Meshes cached by earlier calls would be counted too.
    FlushTextMeshGenerators();
    // Asking for the rectangle is enough to lay out the mesh and put it in the cache.
    first->GetScreenRect(Rectf(0, 0, 1, 1));
    second->GetScreenRect(Rectf(0, 0, 1, 1));
    EXPECT_EQ(GetTextMeshGeneratorCount(), 1);
    // The colour is part of what identifies a cached mesh; the position is not, as the two texts
    // stand in different places.
    second->SetColor(ColorRGBA32(255, 0, 0, 255));
    second->GetScreenRect(Rectf(0, 0, 1, 1));
    EXPECT_EQ(GetTextMeshGeneratorCount(), 2);
}

// The script call hands out the text's own instance of what it draws with and keeps it.
TEST_F(GUITexts, TheScriptMaterialIsTheTextsOwnInstanceKeptAsItsMaterial)
{
    GUIText* text = AddText("ab", Vector3f(0, 0, 0));
    auto* managed = static_cast<TavixEngine::GUIText*>(GetScriptingObjectForNative(text));
    ASSERT_NE(managed, nullptr);
    // The first call makes the instance and stores it as the text's material, so later calls find
    // it there. Without that, each call would make another material.
    TavixEngine::Material* first = managed->get_material();
    ASSERT_NE(first, nullptr);
    Material* instance = static_cast<Material*>(ScriptingObjectToNative(first));
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, m_Material) << "an instance, not the font's material";
    EXPECT_EQ(text->GetMaterialID(), instance->GetInstanceID());
    EXPECT_EQ(managed->get_material(), first) << "the same instance on later calls";
    EXPECT_EQ(m_Font->GetMaterial(), PPtr<Material>(m_Material)) << "the font keeps its own";
    // The instance is neither the font's material nor known to the fixture, so the test destroys
    // it itself.
    DestroyAndFreeObject(instance);
}

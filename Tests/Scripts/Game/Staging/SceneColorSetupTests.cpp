/*
 * Runs SceneColorSetup against native materials and reads the resulting shader properties back.
 * The fixture installs a script mapper that knows the scene shader by name and a build of four
 * scenes, then puts drawn objects on chosen layers. A setup component gets its fields changed
 * after creation and before the first Frame, since that frame runs its start handler: the texts
 * are parsed first, then the materials are coloured. Failures are caught by calling the methods
 * directly inside Raised, which returns the exception text for comparison.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Scripts/Game/Staging/SceneColorSetup.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using EngineApiTests::Text;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;
using Game::SceneColorSetup;

namespace
{
// Reads its third colour text cut to five characters.
class ShortTextSetup : public SceneColorSetup
{
    // Start's own ParseHexColour calls have to arrive at this override for the cut to take effect;
    // the count of 3 in the last test confirms that they do.
    VORTAN_CLASS(ShortTextSetup, SceneColorSetup)

public:
    Api::Color ParseHexColour(System::String* text)
    {
        // Counted before the comparison, so the third call sees 3. The count is never reset, so
        // one instance can cut only one text, and that text needs at least five characters.
        ++parsed;
        return SceneColorSetup::ParseHexColour(parsed == 3 ? System::String::New(text->Chars(), 5) : text);
    }

    int32_t parsed = 0;
};
} // namespace

VORTAN_CLASS_BEGIN(ShortTextSetup, HubTests::kImage, "Game", "ShortTextSetup", kVortanTypeAttrPublic)
    VORTAN_METHOD(ParseHexColour, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
constexpr int32_t kColourLayer = SceneColorSetup::kDefaultLayer;
constexpr int32_t kSceneCount = 4;

// The scene shader listed by its name, a second shader, a build of four scenes; objects on the colour
// layer get a renderer with a material of their own or a shared one.
class SceneColorSetupTest : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_SceneShader = NewObject<::Shader>();
        m_SceneShader->SetName(Texts::kSceneShaderName);
        m_OtherShader = NewObject<::Shader>();
        m_OtherShader->SetName("Other/Shader");
        m_Mapper = NewObject<ScriptMapper>();
        // The mapper pairs an instance ID with a name, so both shaders must be named before they
        // are added.
        m_Mapper->AddShader(m_SceneShader->GetInstanceID(), m_SceneShader->GetName());
        m_Mapper->AddShader(m_OtherShader->GetInstanceID(), m_OtherShader->GetName());
        SetManagerBySlot(kScriptMapperSlot, m_Mapper);
        m_Build = NewObject<BuildSettings>();
        m_Build->scenes.resize(kSceneCount);
        SetManagerBySlot(kBuildSettingsSlot, m_Build);
    }
    void TearDown() override
    {
        // The scene comes down while the managers and materials still exist. The slots are emptied
        // next, so neither points at an object once it is freed below.
        TapToMoveScene::TearDown();
        SetManagerBySlot(kBuildSettingsSlot, nullptr);
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        for (::Object* object : std::initializer_list<::Object*>{m_Build, m_Mapper, m_SceneShader, m_OtherShader})
            DestroyAndFreeObject(object);
        for (::Material* material : m_Materials)
            DestroyAndFreeObject(material);
    }
    ::Material* NewMaterial(::Shader* shader)
    {
        ::Material* material = NewObject<::Material>();
        material->Reset();
        material->SetShader(shader);
        // Half grey with alpha 0.5 is the marker that Untouched looks for. Parsed colours have
        // alpha 1, so a gradient tint written here is noticed whatever its red, green and blue
        // are.
        material->SetColor(ShaderPropertyID(Texts::kTintColourY), ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        // The fixture owns the material from here on and frees it in TearDown; tests must not free
        // it themselves.
        m_Materials.push_back(material);
        return material;
    }
    // An object on the layer drawing the material.
    Api::GameObject* Drawn(const char* name, ::Material* material, int32_t layer = kColourLayer)
    {
        Api::GameObject* object = Object(name);
        object->set_layer(layer);
        auto* renderer = static_cast<MeshRenderer*>(AddComponentByName(static_cast<GameObject*>(ScriptingObjectToNative(object)), "MeshRenderer", nullptr));
        renderer->SetMaterialCount(1);
        // The renderer refers to the very material the test holds, so ColorOf can read changes
        // without going through the renderer, and two objects can share one.
        renderer->SetMaterial(PPtr<::Material>(material), 0);
        return object;
    }
    SceneColorSetup* NewSetup() { return Object("Colour Setup")->AddComponentOfType<SceneColorSetup>(); }
    static ColorRGBAf ColorOf(::Material* material, const char* property) { return material->GetColor(ShaderPropertyID(property)); }
    static void ExpectColour(ColorRGBAf actual, Api::Color expected)
    {
        EXPECT_NEAR(actual.r, expected.r, 1e-5f);
        EXPECT_NEAR(actual.g, expected.g, 1e-5f);
        EXPECT_NEAR(actual.b, expected.b, 1e-5f);
        EXPECT_NEAR(actual.a, expected.a, 1e-5f);
    }
    // The exact comparison works because 0.5 has an exact float form. Only the Y tint is looked
    // at, so a change to another property alone would go unseen.
    static bool Untouched(::Material* material) { return ColorOf(material, Texts::kTintColourY).a == 0.5f; }

    ::Shader* m_SceneShader = nullptr;
    ::Shader* m_OtherShader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    BuildSettings* m_Build = nullptr;
    std::vector<::Material*> m_Materials;
};
} // namespace

// Two hexadecimal digits per channel, blanks around a pair allowed, opaque; anything short is out of
// range and anything else not hexadecimal a format error.
TEST_F(SceneColorSetupTest, ColourTextsParseAsThreeHexadecimalBytes)
{
    SceneColorSetup* setup = NewSetup();
    const struct
    {
        const char* text;
        int r, g, b;
    } cases[] = {{"4C4C4C", 76, 76, 76}, {"ff8000", 255, 128, 0}, {"00Ff7f", 0, 255, 127}, {" A0B0C", 10, 11, 12}, {"A 0BC ", 10, 11, 12},
                 {"123456789", 0x12, 0x34, 0x56}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Api::Color colour = setup->ParseHexColour(Text(c.text));
        EXPECT_NEAR(colour.r, c.r / 255.0f, 1e-6f);
        EXPECT_NEAR(colour.g, c.g / 255.0f, 1e-6f);
        EXPECT_NEAR(colour.b, c.b / 255.0f, 1e-6f);
        EXPECT_EQ(colour.a, 1.0f);
    }
    EXPECT_NEAR(setup->ParseHexColour(Text("4C4C4C")).r, 0.298f, 1e-3f);
    // "FF" has a complete red pair and still fails at the green one. Searching backwards from
    // position 0 finds the type name only at the very start, so the message after it does not
    // matter.
    for (const char* shortText : {"4C4C4", "", "FF"})
        EXPECT_EQ(Raised([&] { setup->ParseHexColour(Text(shortText)); }).rfind("System.ArgumentOutOfRangeException", 0), 0u) << shortText;
    // Signs and the 0x prefix are refused inside a pair, and a pair made of two blanks, as at the
    // end of "4C4C  ", has no digit to read.
    for (const char* bad : {"4G4C4C", "+14C4C", "0x4C4C", "4C4C  "})
        EXPECT_EQ(Raised([&] { setup->ParseHexColour(Text(bad)); }).rfind("System.FormatException", 0), 0u) << bad;
}

// Only objects on the layer whose renderer draws with the scene shader change; a shared material
// changes for everyone who draws it.
TEST_F(SceneColorSetupTest, OnlyRenderersOnTheLayerThatUseTheSceneShaderAreColoured)
{
    ::Material* shared = NewMaterial(m_SceneShader);
    ::Material* otherShader = NewMaterial(m_OtherShader);
    ::Material* otherLayer = NewMaterial(m_SceneShader);
    Drawn("Piece A", shared);
    // This object is off the colour layer, yet its look changes with Piece A because both draw one
    // material. Its own layer must stay 3.
    Api::GameObject* alsoShared = Drawn("Piece B", shared, 3);
    Drawn("Other Shader", otherShader);
    Drawn("Other Layer", otherLayer, 3);
    // An object on the layer without a renderer has to be passed over without ending the
    // colouring.
    Object("No Renderer")->set_layer(kColourLayer);
    SceneColorSetup* setup = NewSetup();
    // Alphas other than 1 show that these two colours reach the material as given, unlike parsed
    // colours, which are opaque.
    setup->secondColour = Api::Color(0.1f, 0.2f, 0.3f, 0.4f);
    setup->thirdColour = Api::Color(0.9f, 0.8f, 0.7f, 0.6f);
    Frame();
    EXPECT_TRUE(Untouched(otherShader));
    EXPECT_TRUE(Untouched(otherLayer));
    EXPECT_EQ(alsoShared->get_layer(), 3);
    ExpectColour(ColorOf(shared, Texts::kMainColourProperty), Api::Color(76 / 255.0f, 76 / 255.0f, 76 / 255.0f, 1.0f));
    ExpectColour(ColorOf(shared, Texts::kSecondColourProperty), setup->secondColour);
    ExpectColour(ColorOf(shared, Texts::kThirdColourProperty), setup->thirdColour);
    EXPECT_EQ(shared->GetFloat(ShaderPropertyID(Texts::kFirstFloatProperty)), -1.0f);
    EXPECT_EQ(shared->GetFloat(ShaderPropertyID(Texts::kSecondFloatProperty)), 1.0f);
    EXPECT_EQ(shared->GetFloat(ShaderPropertyID(Texts::kThirdFloatProperty)), 1.0f);
    // No scene of the build is active here: the position is below 0 and clamps to the start colours.
    ExpectColour(ColorOf(shared, Texts::kTintColourY), setup->ParseHexColour(Text(Texts::kGradientStartText1)));
    // The numbering does not follow the axis letters: text 1 goes to Y, text 2 to Z and text 3 to
    // X.
    ExpectColour(ColorOf(shared, Texts::kTintColourZ), setup->ParseHexColour(Text(Texts::kGradientStartText2)));
    ExpectColour(ColorOf(shared, Texts::kTintColourX), setup->ParseHexColour(Text(Texts::kGradientStartText3)));
    // The field holds bytes, so the parsed colour is converted to Color32 as well and both sides
    // can be compared exactly.
    const Api::Color32 end3 = setup->gradientEnd3;
    const Api::Color32 parsed = setup->ParseHexColour(Text(Texts::kGradientEndText3));
    EXPECT_EQ(end3.r, parsed.r);
    EXPECT_EQ(end3.b, parsed.b);
    EXPECT_EQ(end3.a, 255);
}

// With the switch on, the fixed colours take the same places as the gradient ones: 1 to Y, 2 to Z,
// 3 to X, including the half alpha of the third.
TEST_F(SceneColorSetupTest, TheFixedColourSwitchReplacesTheThreeGradientTints)
{
    ::Material* material = NewMaterial(m_SceneShader);
    Drawn("Piece", material);
    SceneColorSetup* setup = NewSetup();
    setup->useFixedColours = true;
    setup->fixedColour1 = Api::Color(1, 0, 0, 1);
    setup->fixedColour2 = Api::Color(0, 1, 0, 1);
    setup->fixedColour3 = Api::Color(0, 0, 1, 0.5f);
    // Bytes become fractions of 255, so 51 is expected as 0.2 in the main colour.
    setup->baseColour = Api::Color32(255, 0, 51, 255);
    setup->floatValue2 = 0.25f;
    Frame();
    ExpectColour(ColorOf(material, Texts::kTintColourY), setup->fixedColour1);
    ExpectColour(ColorOf(material, Texts::kTintColourZ), setup->fixedColour2);
    ExpectColour(ColorOf(material, Texts::kTintColourX), setup->fixedColour3);
    ExpectColour(ColorOf(material, Texts::kMainColourProperty), Api::Color(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(material->GetFloat(ShaderPropertyID(Texts::kSecondFloatProperty)), 0.25f);
}

// The layer lookup answers null for an empty layer, which ApplyColours then fails on.
TEST_F(SceneColorSetupTest, AnEmptyLayerFailsApplyColoursAndNothingIsColoured)
{
    ::Material* material = NewMaterial(m_SceneShader);
    Drawn("Elsewhere", material, 4);
    SceneColorSetup* setup = NewSetup();
    // The answer is null and not an empty array, so callers must check it. The setup's own object
    // has to be off the colour layer too, or it would be found here.
    EXPECT_EQ(setup->FindObjectsInLayer(kColourLayer), nullptr);
    EXPECT_EQ(setup->FindObjectsInLayer(4)->Length(), 1);
    EXPECT_EQ(Raised([&] { setup->ApplyColours(); }), kNullReference);
    EXPECT_TRUE(Untouched(material));
}

// The start handler parses all six texts before it colours anything: a short one ends it there.
TEST_F(SceneColorSetupTest, AShortColourTextStopsTheStartBeforeAnyColourIsApplied)
{
    ::Material* material = NewMaterial(m_SceneShader);
    Drawn("Piece", material);
    auto* setup = Object("Colour Setup")->AddComponentOfType<ShortTextSetup>();
    // Start is called directly, without a Frame, so that the exception arrives at Raised.
    EXPECT_EQ(Raised([&] { setup->Start(); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    EXPECT_EQ(setup->parsed, 3);
    EXPECT_TRUE(Untouched(material));
    // Alpha 0 is the unwritten state, as a parsed colour would have left 255. The third text
    // parsed belongs to gradientStart2, so the texts are not read in the order start 1, start 2,
    // start 3.
    EXPECT_EQ(setup->gradientStart2.a, 0) << "the third text's field is not written";
}

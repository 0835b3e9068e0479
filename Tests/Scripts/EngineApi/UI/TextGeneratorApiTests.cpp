/*
 * Checks the script text generator: layout results, its one-entry request cache, the settings it
 * strips for static fonts, preferred sizes, marshalling refusals and the font rebuild event. The
 * fixture makes a static font and a generator for each test, and Settings gives a plain request
 * that tests then alter. Whether a request was answered from the cache is seen indirectly:
 * FetchAll reads the three lists, which sets their fetched flags, and a later request that reaches
 * the engine clears them. The rebuild test uses a static listener list and has to reset it before
 * it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/TextGenerator.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
// The metric font's letters advance 6 and its lines are 12 apart (see MakeMetricFont).
constexpr float kLetterAdvance = 6.0f;

// Gives the script object for a native font. The cast is unchecked, so only fonts may be passed,
// although the template takes any native type.
template <class Native>
Api::Font* WrapperOf(Native* font)
{
    return static_cast<Api::Font*>(GetScriptingObjectForNative(font));
}

class TextGeneratorApi : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Static = MakeMetricFont();
        m_Static->SetName("Metric");
        m_Generator = VortanNew<Api::TextGenerator>();
    }
    void TearDown() override
    {
        // The generator goes first, while the fonts it laid text out with still exist.
        m_Generator->Dispose();
        DestroyFont(m_Static);
        // Only the test that needs a dynamic font makes one.
        if (m_Dynamic != nullptr)
            DestroyFont(m_Dynamic);
    }

    // A request without wrapping trouble for short texts: 200 units hold 33 letters of 6. The
    // pivot (0, 1) is the upper left corner.
    Api::TextGenerationSettings Settings(Api::Font* font) const
    {
        Api::TextGenerationSettings settings;
        settings.font = font;
        settings.color = Api::Color(1.0f, 1.0f, 1.0f, 1.0f);
        settings.lineSpacing = 1.0f;
        settings.scaleFactor = 1.0f;
        settings.generationExtents = Api::Vector2(200.0f, 50.0f);
        settings.pivot = Api::Vector2(0.0f, 1.0f);
        return settings;
    }
    // Fetches every list, so that a later request from the engine shows as cleared flags.
    void FetchAll()
    {
        m_Generator->get_verts();
        m_Generator->get_characters();
        m_Generator->get_lines();
    }
    // True only if no request has reached the engine since the last FetchAll.
    bool AllFetched() const
    {
        return m_Generator->m_VerticesFetched && m_Generator->m_CharactersFetched && m_Generator->m_LinesFetched;
    }

    TextRendering::Font* m_Static = nullptr;
    TextRendering::Font* m_Dynamic = nullptr;
    Api::TextGenerator* m_Generator = nullptr;
};
} // namespace

TEST_F(TextGeneratorApi, PopulateLaysOutAndHandsOutReusableLists)
{
    // The visible count is the character count less the end entry, so an unused generator gives 0
    // - 1 = -1, and the four characters below give 5 - 1 = 4.
    EXPECT_EQ(m_Generator->get_characterCountVisible(), -1) << "no characters before a populate";
    // Four vertices for each character, with room for one character more than the default.
    EXPECT_EQ(m_Generator->m_Vertices->get_Capacity(), (Api::TextGenerator::kDefaultCapacity + 1) * 4);
    EXPECT_EQ(m_Generator->m_Lines->get_Capacity(), 20);

    ASSERT_TRUE(m_Generator->Populate(Text("ab c"), Settings(WrapperOf(m_Static))));
    EXPECT_EQ(m_Generator->get_characterCount(), 5) << "four characters and the end";
    EXPECT_EQ(m_Generator->get_characterCountVisible(), 4);
    EXPECT_EQ(m_Generator->get_lineCount(), 1);

    auto* verts = m_Generator->get_verts();
    EXPECT_EQ(verts, m_Generator->m_Vertices) << "the generator's own list";
    EXPECT_EQ(verts->get_Count() % 4, 0);
    // Three letters make 12 vertices. Only a lower bound is checked, so it does not matter whether
    // the space has a quad too.
    EXPECT_GE(verts->get_Count(), 12) << "a quad per letter";
    auto* characters = m_Generator->get_characters();
    ASSERT_EQ(characters->get_Count(), 5);
    EXPECT_FLOAT_EQ(characters->get_Item(1).cursorPos.x - characters->get_Item(0).cursorPos.x, kLetterAdvance);
    EXPECT_EQ(m_Generator->get_lines()->get_Item(0).startCharIdx, 0);

    // A longer text reuses the lists, grown in place.
    ASSERT_TRUE(m_Generator->Populate(Text(std::string(80, 'x').c_str()), Settings(WrapperOf(m_Static))));
    // A caller that kept the list from the first populate sees the new content through the same
    // pointer. The 81 characters are 80 letters and the end.
    EXPECT_EQ(m_Generator->get_verts(), verts);
    EXPECT_EQ(m_Generator->get_characters()->get_Count(), 81);
}

TEST_F(TextGeneratorApi, TheLastRequestIsServedFromTheCacheUntilSomethingThatCountsChanges)
{
    Api::TextGenerationSettings settings = Settings(WrapperOf(m_Static));
    ASSERT_TRUE(m_Generator->Populate(Text("cached"), settings));
    FetchAll();

    struct Case
    {
        const char* what;
        bool cached;
        // Alters a copy of the base settings, which therefore stay the same for the next case.
        void (*change)(Api::TextGenerationSettings&);
    };
    const Case cases[] = {
        {"the same request", true, [](Api::TextGenerationSettings&) {}},
        {"a colour within the tolerance", true, [](Api::TextGenerationSettings& s) { s.color.r = 1.0f - 1e-8f; }},
        {"only the out-of-bounds flag", true, [](Api::TextGenerationSettings& s) { s.outOfBoundsFlag = true; }},
        {"another colour", false, [](Api::TextGenerationSettings& s) { s.color.g = 0.5f; }},
        {"another alignment", false, [](Api::TextGenerationSettings& s) { s.alignment = 4; }},
        {"other extents", false, [](Api::TextGenerationSettings& s) { s.generationExtents.x = 10.0f; }},
        {"best fit on", false, [](Api::TextGenerationSettings& s) { s.resizeForBestFit = true; }},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        // Each round starts from the base request again, because a case that missed the cache has
        // left its own settings as the last request.
        ASSERT_TRUE(m_Generator->Populate(Text("cached"), settings));
        FetchAll();
        Api::TextGenerationSettings changed = settings;
        c.change(changed);
        m_Generator->Populate(Text("cached"), changed);
        EXPECT_EQ(AllFetched(), c.cached) << c.what;
    }

    ASSERT_TRUE(m_Generator->Populate(Text("cached"), settings));
    FetchAll();
    ASSERT_TRUE(m_Generator->Populate(Text("other"), settings));
    EXPECT_FALSE(AllFetched()) << "another text goes to the engine";
    FetchAll();
    // The text and settings repeat the previous request exactly, so only Invalidate can account
    // for the cleared flags.
    m_Generator->Invalidate();
    ASSERT_TRUE(m_Generator->Populate(Text("other"), settings));
    EXPECT_FALSE(AllFetched()) << "after Invalidate the same request goes to the engine";
}

TEST_F(TextGeneratorApi, StaticFontsLoseSizeStyleAndBestFitWithOneWarningEach)
{
    Api::TextGenerationSettings settings = Settings(WrapperOf(m_Static));
    settings.fontSize = 14;
    settings.fontStyle = 1;
    LogCapture log;
    EXPECT_TRUE(m_Generator->Populate(Text("ab"), settings)) << "sent with size and style 0, the engine reports nothing";
    EXPECT_EQ(log.CountContaining("'Metric' is not dynamic", kLogTypeWarning), 1u);
    // What the engine receives and what is remembered differ: the zeroed size goes to the engine,
    // the 14 stays in the cache, so that a repeat of the same request can match.
    EXPECT_EQ(m_Generator->m_LastSettings.fontSize, 14) << "the cache keeps the request as given";

    settings.fontSize = 0;
    settings.fontStyle = 0;
    settings.resizeForBestFit = true;
    // Size and style are zero by now, so best fit is the only setting left to be stripped and to
    // warn about.
    const Api::TextGenerationSettings validated = m_Generator->ValidatedSettings(settings);
    EXPECT_FALSE(validated.resizeForBestFit);
    EXPECT_EQ(log.CountContaining("BestFit", kLogTypeWarning), 1u);

    m_Dynamic = MakeDynamicFont(16);
    Api::TextGenerationSettings dynamic = Settings(WrapperOf(m_Dynamic));
    dynamic.fontSize = 14;
    dynamic.resizeForBestFit = true;
    const Api::TextGenerationSettings kept = m_Generator->ValidatedSettings(dynamic);
    EXPECT_EQ(kept.fontSize, 14);
    EXPECT_TRUE(kept.resizeForBestFit);
    // Still the one warning about size and style and the one about best fit.
    EXPECT_EQ(log.Count(), 2u) << "dynamic fonts keep everything";

    Api::TextGenerationSettings none = Settings(nullptr);
    none.fontSize = 14;
    const Api::TextGenerationSettings cleared = m_Generator->ValidatedSettings(none);
    // A missing font is treated like a static one, but there is no name to warn about.
    EXPECT_EQ(cleared.fontSize, 0);
    EXPECT_EQ(log.Count(), 2u) << "a null font gives no warning";
    // rfind with position 0 matches only at the start, so this compares the exception type and
    // ignores its message.
    EXPECT_EQ(Raised([&] { m_Generator->Populate(Text("ab"), none); }).rfind("System.NullReferenceException", 0), 0u);
}

TEST_F(TextGeneratorApi, PreferredSizesMeasureTheTextUnwrapped)
{
    Api::TextGenerationSettings narrow = Settings(WrapperOf(m_Static));
    // Smaller than the text both ways, so a measurement held to these extents could not give the
    // expected sizes.
    narrow.generationExtents = Api::Vector2(10.0f, 5.0f);
    const float width = m_Generator->GetPreferredWidth(Text("abcd"), narrow);
    // Four letters of 6 units are 24 wide.
    EXPECT_FLOAT_EQ(width, 4 * kLetterAdvance) << "runs past the 10 units";
    EXPECT_TRUE(m_Generator->m_LastSettings.updateBounds);
    EXPECT_EQ(m_Generator->m_LastSettings.horizontalOverflow, 1);
    const float height = m_Generator->GetPreferredHeight(Text("abcd"), narrow);
    EXPECT_GT(height, 5.0f) << "runs past the 5 units";
    // Each measurement frees only its own axis: the width sets the horizontal mode to 1, the
    // height the vertical one.
    EXPECT_EQ(m_Generator->m_LastSettings.horizontalOverflow, 0) << "the height keeps the horizontal mode";
    EXPECT_EQ(m_Generator->m_LastSettings.verticalOverflow, 1);
}

TEST_F(TextGeneratorApi, SettingsAndGeneratorsRefuseToMarshal)
{
    const Api::TextGenerationSettings settings = Settings(WrapperOf(m_Static));
    // Does nothing when called. The exceptions are expected while the arguments are being
    // converted.
    const auto noop = [](void*, void*) {};
    // The settings fail on their font reference. The generator then fails on m_LastSettings, the
    // field that holds such settings.
    EXPECT_EQ(Raised([&] { VortanMarshalCall(VortanBoxValue(settings), noop, nullptr); }),
              "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'font' of type "
              "'TextGenerationSettings': Reference type field marshaling is not supported.");
    EXPECT_EQ(Raised([&] { VortanMarshalCall(m_Generator, noop, nullptr); }),
              "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'm_LastSettings' of type "
              "'TextGenerator'.");
}

namespace
{
// Points to the running test's local vector, and is null outside the rebuild test.
std::vector<std::string>* s_Calls = nullptr;
} // namespace

TEST_F(TextGeneratorApi, FontRebuildsReachEveryListenerThenTheFontsCallback)
{
    std::vector<std::string> calls;
    s_Calls = &calls;
    Api::Font* font = WrapperOf(m_Static);
    using Handler = Api::Font::RebuiltHandler;
    Handler* listener = VortanDelegateForCallable<Handler, void, Api::Font*>([](Api::Font* rebuilt) {
        s_Calls->push_back("listener " + rebuilt->get_name()->ToUtf8());
    });
    Api::Font::add_rebuiltHandlers(listener);
    // Belongs to this one font, unlike the listeners, which are shared by the fonts and are told
    // which one was rebuilt.
    font->m_RebuildCallback =
        VortanDelegateForCallable<Api::Font::FontRebuildCallback, void>([]() { s_Calls->push_back("callback"); });
    Api::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(calls, (std::vector<std::string>{"listener Metric", "callback"}));

    calls.clear();
    Api::Font::add_rebuiltHandlers(VortanDelegateForCallable<Handler, void, Api::Font*>([](Api::Font* rebuilt) {
        s_Calls->push_back(rebuilt == nullptr ? "null" : "font");
    }));
    // The first listener reads the font's name, so it has to be gone before a null font is sent.
    Api::Font::remove_rebuiltHandlers(listener);
    EXPECT_EQ(Raised([] { Api::Font::InvokeTextureRebuilt_Internal(nullptr); }).rfind("System.NullReferenceException", 0), 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"null"})) << "the listeners ran before the null font raised";
    // No pointer to the second listener was kept, so the list is dropped whole. Left in place, it
    // would later write through the s_Calls pointer that is cleared next.
    Api::Font::rebuiltHandlers = nullptr;
    s_Calls = nullptr;
}

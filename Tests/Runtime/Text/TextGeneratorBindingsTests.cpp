/*
 * Checks the script-facing text generator against the native data behind it. Populate enters
 * through the internal call and fills the TextGeneratorData that the managed object's m_Ptr points
 * to; the getters and the list-filling methods then read from that data. One test follows a
 * successful populate through to the copied lists. The other uses Raised to turn managed
 * exceptions into strings and pins down which argument is checked first. A generator is usable
 * from construction until Dispose, which clears m_Ptr.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Vortan/InternalCalls/TextBindings.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/TextGenerator.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

namespace
{
using System::Collections::Generic::List;

// Returns the exception's full class name and message, or "nothing" when the call completes. A
// null message gives an empty text after the colon, and exceptions of other types pass through to
// the test framework.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const VortanManagedException& e)
    {
        System::Exception* exception = e.Object();
        const std::string message = exception->get_Message() != nullptr ? exception->get_Message()->ToUtf8() : "";
        return VortanClassFullName(exception->m_VortanClass) + ": " + message;
    }
    return "nothing";
}

// Calls the internal entry point directly with fixed settings, so the tests vary just the
// generator, text and font. Managed exceptions leave through it, which is what Raised relies on.
bool Populate(TavixEngine::TextGenerator* generator, const char* text, TavixEngine::Font* font, uint32_t& error)
{
    const ColorRGBAf color(1.0f, 0.5f, 0.0f, 1.0f);
    return VortanCallInternal<TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(generator, System::String::New(text), font, color, 0,
                                                                                1.0f, 1.0f, 0, false, false, 10, 40, 0, 0, false, 0,
                                                                                100.0f, 50.0f, 0.0f, 1.0f, false, false, error);
}
} // namespace

TEST(TextGeneratorBindings, PopulateFillsTheDataTheListsCopy)
{
    TextRendering::Font* font = MakeMetricFont();
    auto* managedFont = static_cast<TavixEngine::Font*>(GetScriptingObjectForNative(font));
    ASSERT_NE(managedFont, nullptr);
    auto* generator = VortanNew<TavixEngine::TextGenerator>();
    ASSERT_NE(generator->m_Ptr, nullptr) << "the constructor made the native data";
    EXPECT_EQ(generator->get_characterCount(), 0) << "nothing populated yet";
    EXPECT_EQ(generator->get_lineCount(), 0);

    // A nonzero start value proves that a successful populate writes the error and does not merely
    // leave it alone.
    uint32_t error = 77;
    ASSERT_TRUE(Populate(generator, "cd", managedFont, error));
    EXPECT_EQ(error, 0u);
    // Two glyphs plus one entry for the end of the text. The same extra entry explains the 12
    // vertices below: 3 * 4.
    EXPECT_EQ(generator->get_characterCount(), 3);
    EXPECT_EQ(generator->get_lineCount(), 1);
    const TavixEngine::Rect extents = generator->get_rectExtents();
    EXPECT_EQ(extents.m_XMin, 0.0f);
    EXPECT_FLOAT_EQ(extents.m_Width, 100.0001f);

    // Reads the native data through the managed pointer, so the copy can be compared with its
    // source. The count is asserted first because the comparison reads 12 whole vertices, and it
    // relies on both vertex types having the same layout.
    const auto& data = *static_cast<TextRendering::TextGeneratorData*>(generator->m_Ptr);
    auto* vertices = List<TavixEngine::UIVertex>::New();
    generator->GetVertices(vertices);
    ASSERT_EQ(vertices->get_Count(), 12);
    EXPECT_EQ(std::memcmp(vertices->_items->Data(), data.vertices.data(), 12 * sizeof(TavixEngine::UIVertex)), 0) << "byte for byte";
    EXPECT_EQ(vertices->get_Item(0).color.r, 255);
    EXPECT_EQ(vertices->get_Item(0).color.g, 128) << "0.5 packs to 128";

    // A list whose array is long enough keeps it, and the entries past the copy.
    auto* characters = List<TavixEngine::UICharInfo>::New();
    // Eight entries whose widths equal their index make leftovers recognizable: after three are
    // copied over the front, entry 5 still has width 5.
    for (int i = 0; i < 8; ++i)
        characters->Add(TavixEngine::UICharInfo{TavixEngine::Vector2(-1.0f, -1.0f), float(i)});
    // The array and version are taken after the loop, because Add can replace the array and raises
    // the version. From here the copy must keep the array and count as one modification.
    System::ArrayOf<TavixEngine::UICharInfo>* array = characters->_items;
    const int32_t version = characters->_version;
    generator->GetCharacters(characters);
    EXPECT_EQ(characters->_items, array);
    EXPECT_EQ(characters->get_Count(), 3);
    EXPECT_EQ(characters->_version, version + 1);
    EXPECT_EQ(array->Data()[1].cursorPos.x, 6.0f);
    EXPECT_EQ(array->Data()[1].charWidth, 6.0f);
    EXPECT_EQ(array->Data()[5].charWidth, 5.0f) << "beyond the count the old entries stay";

    auto* lines = List<TavixEngine::UILineInfo>::New();
    generator->GetLines(lines);
    ASSERT_EQ(lines->get_Count(), 1);
    EXPECT_EQ(lines->get_Item(0).height, 12);
    EXPECT_EQ(lines->get_Item(0).startCharIdx, 0);

    generator->Dispose();
    DestroyAndFreeObject(font);
}

TEST(TextGeneratorBindings, NullsAndDisposedGeneratorsRaise)
{
    TextRendering::Font* font = MakeMetricFont();
    auto* managedFont = static_cast<TavixEngine::Font*>(GetScriptingObjectForNative(font));
    auto* generator = VortanNew<TavixEngine::TextGenerator>();
    uint32_t error = 0;
    // The generator is still alive here, so the null list alone causes the exception. In the next
    // call the null font raises with an empty message, which tells it apart from the GetRef
    // message of a missing receiver.
    EXPECT_EQ(Raised([&] { generator->GetVerticesInternal(nullptr); }), "System.ArgumentException: The results list cannot be null");
    EXPECT_EQ(Raised([&] { Populate(generator, "cd", nullptr, error); }), "System.NullReferenceException: ");

    // From here on m_Ptr is null. The calls below pass a valid font or a fresh list, so the
    // receiver is what they fail on, except where a null list is passed on purpose.
    generator->Dispose();
    EXPECT_EQ(generator->m_Ptr, nullptr);
    EXPECT_EQ(Raised([&] { generator->Dispose(); }), "nothing") << "a second dispose does nothing";
    EXPECT_EQ(Raised([&] { generator->get_characterCount(); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { Populate(generator, "cd", managedFont, error); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { generator->GetLines(List<TavixEngine::UILineInfo>::New()); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { generator->GetCharactersInternal(nullptr); }), "System.ArgumentException: The results list cannot be null")
        << "the list is checked before the receiver";
    // Here the receiver itself is null, not a disposed object, and the result is the same GetRef
    // message. The wrapper methods are bypassed by calling the internal function directly.
    const ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Raised([&] { VortanCallInternal<TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
                                nullptr, System::String::New("x"), managedFont, color, 0, 1.0f, 1.0f, 0, false,
                                false, 0, 0, 0, 0, false, 0, 1.0f, 1.0f, 0.0f, 0.0f, false, false, error); }),
              "System.NullReferenceException: GetRef");
    DestroyAndFreeObject(font);
}

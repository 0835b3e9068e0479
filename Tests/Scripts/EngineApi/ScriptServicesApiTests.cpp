/*
 * Runs the script-facing calls for input, the on-screen keyboard, the application, scenes,
 * preferences and system information, and compares the answers with the engine or shell state
 * behind them. Touches travel the whole way, from a replay file through the finger tracker and the
 * per-frame update to the script's arrays. Failures are checked by the managed exception they
 * raise. Handlers, the list of opened URLs and the defaults store are shared by the process, so
 * tests clear them around their own use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes/InputReplay.h"
#include "Platform/Shell/ShellKeyboard.h"
#include "Platform/Shell/ShellURL.h"
#include "Platform/Shell/UserDefaults.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"
#include "Runtime/Vortan/InternalCalls/PlayerPrefsBindings.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Platform/iOS/TouchTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;
namespace Scenes = TavixEngine::SceneManagement;

namespace
{
System::String* Text(const char* text)
{
    return System::String::New(text);
}

// Returns the full class name and message as "Class: message", or "nothing" when the call returns
// normally. Only managed exceptions are caught; a C++ exception of another kind passes through and
// fails the test.
std::string MessageRaisedBy(auto&& call)
{
    try
    {
        call();
    }
    catch (const VortanManagedException& e)
    {
        return VortanClassFullName(e.Object()->m_VortanClass) + ": " + e.Object()->get_Message()->ToUtf8();
    }
    return "nothing";
}

// Keeps what the application's log handlers receive.
std::vector<std::string> g_Handled;
} // namespace

// --- Input ------------------------------------------------------------------------------------------------
using ScriptTouches = TouchTest;

// Fingers come from a replay file in the player's format, delivered as the player delivers them.
TEST_F(ScriptTouches, ReplayedTouchesAreTheEnginesRecordsWithTheirPhases)
{
    // With no finger down the array is empty rather than null, and index 0 is already out of
    // range.
    EXPECT_EQ(Api::Input::get_touches()->m_Length, 0);
    EXPECT_EQ(MessageRaisedBy([] { Api::Input::GetTouch(0); }), "System.ArgumentException: Index out of bounds.");

    // The process id in the name keeps test processes that run side by side from overwriting each
    // other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tavix-script-touches-" + std::to_string(getpid()) + ".json");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before it is loaded.
    std::ofstream(path) << R"({"events": [
        {"frame": 0, "type": "touchBegan", "finger": 0, "x": 50, "y": 100},
        {"frame": 0, "type": "touchBegan", "finger": 3, "x": 5, "y": 10},
        {"frame": 1, "type": "touchEnded", "finger": 0, "x": 50, "y": 100},
        {"frame": 2, "type": "touchMoved", "finger": 3, "x": 25, "y": 12.5}]})";
    std::vector<ReplayEvent> events;
    std::string error;
    const bool loaded = LoadInputReplayFile(path.string(), events, error);
    // Removed before the ASSERT, so a failed load leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(loaded) << error;

    // The view is 375 x 667 points on 750 x 1334 pixels: twice the points, y upwards.
    struct Expected
    {
        // The id scripts see, not the number in the file: the replay's finger 3 appears as 1, and
        // it keeps that id in the last frame, when it is the only touch left.
        int32_t finger;
        Api::TouchPhase phase;
        float x;
        float y;
    };
    // The file's (50, 100) becomes (100, 1134), since 50 * 2 = 100 and 1334 - 100 * 2 = 1134. An
    // ended finger is still listed in the frame it ends and is gone in the next. A finger without
    // an event in a frame, like the second one in frame 1, is reported as Stationary.
    const std::vector<std::vector<Expected>> frames = {
        {{0, Api::TouchPhase::Began, 100, 1134}, {1, Api::TouchPhase::Began, 10, 1314}},
        {{0, Api::TouchPhase::Ended, 100, 1134}, {1, Api::TouchPhase::Stationary, 10, 1314}},
        {{1, Api::TouchPhase::Moved, 50, 1309}},
    };
    ReplayFingers fingers;
    fingers.SetView(m_View);
    // Runs on across frames, so each event is delivered once; this relies on the file listing
    // events in frame order.
    size_t next = 0;
    for (size_t frame = 0; frame < frames.size(); ++frame)
    {
        SCOPED_TRACE(frame);
        // Frames are a tenth of a second apart, starting at 1.0, so frame 2 is delivered at 1.2.
        for (; next < events.size() && events[next].frame == static_cast<int64_t>(frame); ++next)
            fingers.Deliver(events[next], 1.0 + 0.1 * static_cast<double>(frame));
        // Must follow the deliveries of the frame, because the script calls below read the touches
        // this update publishes.
        UpdateTouchesForFrame();
        const std::vector<Expected>& expected = frames[frame];
        ASSERT_EQ(Api::Input::get_touchCount(), static_cast<int32_t>(expected.size()));
        System::ArrayOf<Api::Touch>* touches = Api::Input::get_touches();
        ASSERT_EQ(touches->m_Length, static_cast<int64_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const Api::Touch script = (*touches)[static_cast<int32_t>(i)];
            ::Touch engine{};
            ASSERT_TRUE(GetFrameTouch(static_cast<uint32_t>(i), engine));
            // Compares raw bytes, so the script struct must keep the engine struct's layout field
            // for field; reordering or resizing a field in just one of them breaks this.
            EXPECT_EQ(std::memcmp(&script, &engine, sizeof(engine)), 0) << i;
            // Fetching one touch by index must give the same record as the array does at that
            // position.
            const Api::Touch single = Api::Input::GetTouch(static_cast<int32_t>(i));
            EXPECT_EQ(std::memcmp(&single, &engine, sizeof(engine)), 0) << i;
            EXPECT_EQ(script.GetFingerId(), expected[i].finger) << i;
            EXPECT_EQ(script.GetPhase(), expected[i].phase) << i;
            EXPECT_VECTOR_NEAR(Vector2f(script.GetPosition().x, script.GetPosition().y), Vector2f(expected[i].x, expected[i].y));
            EXPECT_EQ(script.GetTouchType(), Api::TouchType::Direct) << i;
        }
        // The count itself is the first index past the end; together with -1 it tests both edges
        // of the range.
        const int32_t past = static_cast<int32_t>(expected.size());
        EXPECT_EQ(MessageRaisedBy([past] { Api::Input::GetTouch(past); }), "System.ArgumentException: Index out of bounds.");
        EXPECT_EQ(MessageRaisedBy([] { Api::Input::GetTouch(-1); }), "System.ArgumentException: Index out of bounds.");
    }
}

TEST(ScriptInput, KeyAndButtonNumbersAreCheckedBeforeAnyState)
{
    // Code 0 is a valid number that is simply not pressed, so it answers false, while -1 and 570
    // raise instead of answering.
    EXPECT_FALSE(Api::Input::GetKeyDownByCode(0));
    for (int32_t key : {-1, 570})
        EXPECT_EQ(MessageRaisedBy([key] { Api::Input::GetKeyDownByCode(key); }), "System.ArgumentException: Invalid KeyCode enum.");
    // The button calls do their own range check, with a message different from the one for keys;
    // -1 and 7 are both refused.
    for (int32_t button : {-1, 7})
    {
        EXPECT_EQ(MessageRaisedBy([button] { Api::Input::GetMouseButton(button); }),
                  "System.ArgumentException: Invalid mouse button index.");
        EXPECT_EQ(MessageRaisedBy([button] { Api::Input::GetMouseButtonUp(button); }),
                  "System.ArgumentException: Invalid mouse button index.");
    }
    EXPECT_FALSE(Api::Input::get_mousePresent());
    EXPECT_TRUE(Api::Input::get_touchSupported());
}

TEST(ScriptKeyboard, OptionsArePackedAndTheKeyboardOpensInTheShell)
{
    // The flags follow the type in the order autocorrection, multiline, secure, alert; setting
    // just the first shows that none of them lands in a neighbour's field.
    const Api::TouchScreenKeyboard_InternalConstructorHelperArguments packed =
        Api::TouchScreenKeyboard::PackArguments(Api::TouchScreenKeyboardType::Default, true, false, false, false);
    EXPECT_EQ(packed.keyboardType, 0u);
    EXPECT_EQ(packed.autocorrection, 1u);
    EXPECT_EQ(packed.multiline + packed.secure + packed.alert, 0u);
    // With the flags turned the other way round the type still arrives as 7, so it is independent
    // of them.
    EXPECT_EQ(Api::TouchScreenKeyboard::PackArguments(Api::TouchScreenKeyboardType::EmailAddress, false, true, true, true).keyboardType, 7u);
    EXPECT_TRUE(Api::TouchScreenKeyboard::IsSupported()) << "this player's platform code is 8";

    // The four false values are the same flags in the same order, and the last argument is the
    // placeholder, which is read back from the shell's text field below.
    Api::TouchScreenKeyboard* keyboard = Api::TouchScreenKeyboard::Open(Text("start"), Api::TouchScreenKeyboardType::EmailAddress,
                                                                        false, false, false, false, Text("mail"));
    ASSERT_NE(keyboard, nullptr);
    EXPECT_TRUE(keyboard->get_active());
    EXPECT_FALSE(keyboard->get_done());
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "start");
    EXPECT_EQ(KeyboardDelegate::Instance().TextField().placeholder, "mail");
    EXPECT_EQ(KeyboardDelegate::Instance().TextField().traits.autocapitalizationType, 0);
    // A character outside ASCII shows whether the text survives both conversions: it is two bytes
    // in UTF-8 but one unit in a managed string.
    keyboard->set_text(Text("typed \u00e4"));
    EXPECT_EQ(keyboard->get_text()->ToUtf8(), "typed \u00e4");
    // Closing the keyboard from the script counts as finished, not as cancelled.
    keyboard->set_active(false);
    EXPECT_TRUE(keyboard->get_done());
    EXPECT_FALSE(keyboard->get_wasCanceled());
    // The script object outlives its native keyboard, so later calls on it must raise instead of
    // reaching the destroyed one.
    keyboard->Destroy();
    EXPECT_EQ(RaisedBy([keyboard] { keyboard->get_text(); }), "System.NullReferenceException");
    KeyboardDelegate::Destroy();
}

// --- Application and scenes -----------------------------------------------------------------------------
TEST(ScriptApplication, FactsAndOpenedURLs)
{
    EXPECT_FALSE(Api::Application::get_isEditor());
    EXPECT_EQ(Api::Application::get_platform(), 8);
    // The record of requests is kept for the whole process; without clearing it, the count of one
    // below could include earlier calls.
    ShellClearOpenURLRequests();
    Api::Application::OpenURL(Text("https://example.org/help?topic=ä"));
    const std::vector<ShellOpenURLRecord> requests = ShellOpenURLRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url, "https://example.org/help?topic=ä");
    // Only a refusal is ruled out; any other outcome is accepted.
    EXPECT_NE(requests[0].outcome, ShellOpenURLOutcome::Refused);
}

TEST(ScriptApplication, LogCallbackRunsTheMainThreadHandlerOnlyThere)
{
    using Handler = Api::Application::LogHandler;
    g_Handled.clear();
    Api::Application::CallLogCallback(Text("ignored"), Text(""), Api::LogType::Log, true); // no handlers: nothing
    // The lambdas capture nothing and write to the global list instead.
    Api::Application::mainThreadLogHandler = VortanDelegateForCallable<Handler, void, System::String*, System::String*, Api::LogType>(
        [](System::String* message, System::String*, Api::LogType type) {
            g_Handled.push_back("main " + message->ToUtf8() + " " + std::to_string(static_cast<int>(type)));
        });
    Api::Application::anyThreadLogHandler = VortanDelegateForCallable<Handler, void, System::String*, System::String*, Api::LogType>(
        [](System::String* message, System::String* stack, Api::LogType) { g_Handled.push_back("any " + message->ToUtf8() + stack->ToUtf8()); });
    // The last argument says whether the call is on the main thread. True runs both handlers, the
    // main-thread one first; false runs only the any-thread one, so "b" is recorded once.
    Api::Application::CallLogCallback(Text("a"), Text("!"), Api::LogType::Warning, true);
    Api::Application::CallLogCallback(Text("b"), Text("?"), Api::LogType::Error, false);
    // The handlers are static and would go on receiving messages in later tests, so they are
    // cleared before the check.
    Api::Application::mainThreadLogHandler = nullptr;
    Api::Application::anyThreadLogHandler = nullptr;
    EXPECT_EQ(g_Handled, (std::vector<std::string>{"main a 2", "any a!", "any b?"}));
}

TEST(ScriptScenes, SceneEqualityIsByExactClassAndHandle)
{
    Scenes::Scene scene{};
    scene.m_Handle = 42;
    Scenes::Scene same{};
    same.m_Handle = 42;
    EXPECT_TRUE(scene.EqualsObject(VortanBoxValue(same)));
    // The boxed integer holds the same 42 as the handle, yet it is not equal because its class
    // differs.
    EXPECT_FALSE(scene.EqualsObject(VortanBoxValue<int32_t>(42)));
    EXPECT_FALSE(scene.EqualsObject(nullptr));
    EXPECT_TRUE(ObjectEquals(scene, same)) << "the runtime's dispatch reaches the override on a box";
    EXPECT_EQ(Scenes::Scene::GetBuildIndexInternal(0), -1);
    EXPECT_EQ(Scenes::Scene::GetBuildIndexInternal(0x7ffffff0), -1) << "no loaded scene has that handle";
}

TEST(ScriptScenes, TheEntryPointsCallOnlyHandlersThatAreSet)
{
    Scenes::Scene none{};
    Scenes::Scene next{};
    next.m_Handle = 5;
    Scenes::SceneManager::Internal_SceneLoaded(next, Scenes::LoadSceneMode::Single); // nothing set: nothing happens
    Scenes::SceneManager::Internal_ActiveSceneChanged(none, next);
    std::vector<int32_t> seen;
    // The handlers capture nothing, so they reach the local list through this static pointer. It
    // is only valid while the test runs, which is why both handlers must be cleared before the
    // function returns.
    static std::vector<int32_t>* s_Seen = nullptr;
    s_Seen = &seen;
    Scenes::SceneManager::activeSceneChangedHandler =
        VortanDelegateForCallable<Scenes::ScenePairAction, void, Scenes::Scene, Scenes::Scene>(
            [](Scenes::Scene previous, Scenes::Scene current) {
                s_Seen->push_back(previous.m_Handle);
                s_Seen->push_back(current.m_Handle);
            });
    // Packs scene and mode into one number: handle 5 loaded with mode Additive (1) gives 5 * 10 +
    // 1 = 51.
    Scenes::SceneManager::sceneLoadedHandler =
        VortanDelegateForCallable<Scenes::SceneLoadedAction, void, Scenes::Scene, Scenes::LoadSceneMode>(
            [](Scenes::Scene scene, Scenes::LoadSceneMode mode) { s_Seen->push_back(scene.m_Handle * 10 + static_cast<int32_t>(mode)); });
    Scenes::SceneManager::Internal_ActiveSceneChanged(none, next);
    Scenes::SceneManager::Internal_SceneLoaded(next, Scenes::LoadSceneMode::Additive);
    // No handler was set for unloading, so this adds nothing to the list although the other two
    // are in place.
    Scenes::SceneManager::Internal_SceneUnloaded(next);
    Scenes::SceneManager::activeSceneChangedHandler = nullptr;
    Scenes::SceneManager::sceneLoadedHandler = nullptr;
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 5, 51}));
}

// --- Player preferences and system information ----------------------------------------------------------
namespace
{
// The store refuses values under this key, as a full disk would.
constexpr const char* kRefusedKey = "refused";

// Replaces the engine's implementation of the call. The refused key stops at the comparison and
// never reaches the store; other keys are passed on, so tests that run later can still save
// integers through it.
bool TrySetIntRefusingOneKey(ScriptingString* key, int32_t value)
{
    const core::string name = ScriptingStringToUtf8(key);
    return name != kRefusedKey && PlayerPrefs::SetInt(name, value);
}
} // namespace

// The stub keeps the first implementation it resolves, so this runs before any other preference call.
TEST(ScriptPlayerPrefs, ARefusedStoreRaisesAndStoresNothing)
{
    RegisterInternalCall<PlayerPrefs_TrySetInt>(&TrySetIntRefusingOneKey);
    UserDefaults::Standard().RemoveAll();
    // The same refusal shows in two ways: SetIntOrThrow turns the false result into an exception,
    // while TrySetInt below hands it back.
    EXPECT_EQ(RaisedBy([] { Api::PlayerPrefs::SetIntOrThrow(Text(kRefusedKey), 3); }), "TavixEngine.PlayerPrefsException");
    EXPECT_FALSE(Api::PlayerPrefs::HasKey(Text(kRefusedKey)));
    EXPECT_FALSE(Api::PlayerPrefs::TrySetInt(Text(kRefusedKey), 3));
    UserDefaults::Standard().RemoveAll();
}

TEST(ScriptPlayerPrefs, DefaultsPresenceAndStoredValues)
{
    UserDefaults::Standard().RemoveAll();
    EXPECT_EQ(Api::PlayerPrefs::GetIntOrZero(Text("level")), 0);
    EXPECT_EQ(Api::PlayerPrefs::GetInt(Text("level"), 7), 7);
    EXPECT_EQ(Api::PlayerPrefs::GetStringOrEmpty(Text("name"))->ToUtf8(), "");
    // The caller's default is returned as given, even when it is null, whereas GetStringOrEmpty
    // gives an empty string.
    EXPECT_EQ(Api::PlayerPrefs::GetString(Text("name"), nullptr), nullptr);
    EXPECT_FALSE(Api::PlayerPrefs::HasKey(Text("level")));

    Api::PlayerPrefs::SetIntOrThrow(Text("level"), 12);
    Api::PlayerPrefs::SetStringOrThrow(Text("name"), Text("Ada"));
    EXPECT_TRUE(Api::PlayerPrefs::HasKey(Text("level")));
    EXPECT_EQ(Api::PlayerPrefs::GetInt(Text("level"), 7), 12);
    EXPECT_EQ(Api::PlayerPrefs::GetString(Text("name"), nullptr)->ToUtf8(), "Ada");
    // A key that holds the other type behaves like a missing one: the default comes back, with no
    // conversion and no exception.
    EXPECT_EQ(Api::PlayerPrefs::GetString(Text("level"), Text("none"))->ToUtf8(), "none") << "an integer is no text";
    EXPECT_EQ(Api::PlayerPrefs::GetInt(Text("name"), -1), -1) << "a text is no integer";
    // Save writes the defaults file (the test run's own).
    EXPECT_EQ(RaisedBy([] { Api::PlayerPrefs::Save(); }), "nothing");
    // Reads the file itself, because the getters could answer from memory and would not show that
    // Save wrote anything.
    std::ifstream saved(UserDefaults::Standard().GetStorageFile());
    // The extra brackets around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string savedText((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    // Looks for the pair without a space after the colon, so the check depends on the store's
    // compact way of writing.
    EXPECT_NE(savedText.find(R"("level":12)"), std::string::npos) << savedText;
    UserDefaults::Standard().RemoveAll();
}

TEST(ScriptSystemInfo, AnswersFromTheCapsAndRefusesUnknownFormats)
{
    EXPECT_EQ(Api::SystemInfo::get_operatingSystemFamily(), 0);
    EXPECT_TRUE(Api::SystemInfo::get_supportsRenderTextures());
    // Compared with the caps rather than a fixed number, so the test holds whichever graphics
    // device it runs on.
    EXPECT_EQ(Api::SystemInfo::get_graphicsShaderLevel(), GetGraphicsCaps().shaderLevel);
    // 22 is the highest format accepted and is answered from the caps table at that index; 23 and
    // -1, just outside the range, raise before any answer is given.
    EXPECT_EQ(Api::SystemInfo::SupportsRenderTextureFormat(static_cast<Api::RenderTextureFormat>(22)),
              GetGraphicsCaps().renderTextureFormatSupported[22]);
    for (int32_t format : {-1, 23})
        EXPECT_EQ(MessageRaisedBy([format] { Api::SystemInfo::SupportsRenderTextureFormat(static_cast<Api::RenderTextureFormat>(format)); }),
                  "System.ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
}

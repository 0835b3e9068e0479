#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/DebugBindings.h"
#include "Tests/Common/LogCapture.h"

namespace
{
constexpr const char* kNameList = "Runtime/Vortan/InternalCalls/InternalCallNames.txt";
constexpr size_t kInternalCallCount = 737;

// The list's resolve texts; the repository is found from the working directory upwards.
std::vector<std::string> ReadNameList()
{
    std::filesystem::path folder = std::filesystem::current_path();
    for (int up = 0; up < 6 && !std::filesystem::exists(folder / kNameList); ++up)
        folder = folder.parent_path();
    std::ifstream file(folder / kNameList);
    std::vector<std::string> texts;
    for (std::string line; std::getline(file, line);)
    {
        if (!line.empty() && line[0] != '#')
            texts.push_back(line);
    }
    return texts;
}

std::string RegisteredName(const std::string& text)
{
    return text.substr(0, text.find('('));
}

// A stub as the script layer declares one, asking with a resolve text of the list.
void CallThroughStub(const std::string& text)
{
    VortanInternalCall<void()> stub(text.c_str());
    stub();
}
} // namespace

TEST(InternalCallNameList, HoldsEveryCallOnceAndCoversTheRegisteredSet)
{
    const std::vector<std::string> texts = ReadNameList();
    ASSERT_EQ(texts.size(), kInternalCallCount);
    std::set<std::string> listed;
    for (const std::string& text : texts)
    {
        EXPECT_TRUE(text.rfind("TavixEngine.", 0) == 0 && text.find("::") != std::string::npos &&
                    text.back() == ')' && text.find(' ') == std::string::npos)
            << text;
        EXPECT_TRUE(listed.insert(RegisteredName(text)).second) << "twice: " << text;
    }

    const dynamic_array<const char*>& registered = GetRegisteredInternalCallNames();
    ASSERT_FALSE(registered.empty());
    std::set<std::string> registeredNames;
    for (const char* name : registered)
    {
        EXPECT_EQ(listed.count(name), 1u) << "registered but not in the list: " << name;
        EXPECT_TRUE(registeredNames.insert(name).second) << "registered twice: " << name;
    }

    // Every listed call resolves from its resolve text, or raises MissingMethodException with it.
    for (const std::string& text : texts)
    {
        if (registeredNames.count(RegisteredName(text)) != 0)
        {
            EXPECT_NE(VortanApiResolveInternalCall(text.c_str()), nullptr) << text;
            continue;
        }
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            try
            {
                CallThroughStub(text);
                ADD_FAILURE() << "unregistered call ran: " << text;
            }
            catch (const VortanManagedException& caught)
            {
                EXPECT_EQ(VortanApiObjectGetClass(caught.Object()), System::MissingMethodException::StaticClass());
                EXPECT_EQ(caught.Object()->get_Message()->ToUtf8(), text);
            }
        }
    }
}

TEST(InternalCallRegistry, DeclaredCallsRegisterWithoutTheirParameterList)
{
    EXPECT_STREQ(VortanInternalCallName<DebugLogHandler_Internal_LogException>(),
                 "TavixEngine.DebugLogHandler::Internal_LogException");
    // The stub's declared signature is the registered function's: the exception reaches the log.
    LogCapture log;
    System::Exception* exception = VortanNew<System::Exception>();
    VortanCallInternal<DebugLogHandler_Internal_LogException>(exception, nullptr);
    EXPECT_EQ(log.CountContaining("", kLogTypeException), 1u);
}

// The object model's, the immediate-mode GUI's, the animation, playable and audio classes have every
// call of the list registered.
TEST(InternalCallNameList, TheObjectModelClassesAreFullyRegistered)
{
    const char* const kFullyRegistered[] = {
        "TavixEngine.Object::",      "TavixEngine.GameObject::",    "TavixEngine.ScriptableObject::",
        "TavixEngine.Component::",   "TavixEngine.Behaviour::",     "TavixEngine.Transform::",
        "TavixEngine.RectTransform::", "TavixEngine.VortanBehaviour::", "TavixEngine.Coroutine::",
        "TavixEngine.Resources::",   "TavixEngine.Event::",         "TavixEngine.GUI::",
        "TavixEngine.GUILayoutUtility::", "TavixEngine.GUISettings::", "TavixEngine.GUIStyle::",
        "TavixEngine.GUIStyleState::", "TavixEngine.GUIUtility::",
        "TavixEngine.Animation::",   "TavixEngine.AnimationState::", "TavixEngine.AudioClip::",
        "TavixEngine.AudioListener::", "TavixEngine.AudioSource::", "TavixEngine.Animator::",
        "TavixEngine.Experimental.Director.Playable::", "TavixEngine.Experimental.Director.Playables::",
        "TavixEngine.Experimental.Director.GenericMixerPlayable::",
    };
    std::set<std::string> registeredNames;
    for (const char* name : GetRegisteredInternalCallNames())
        registeredNames.insert(name);
    size_t checked = 0;
    for (const std::string& text : ReadNameList())
    {
        for (const char* prefix : kFullyRegistered)
        {
            if (text.rfind(prefix, 0) != 0)
                continue;
            ++checked;
            EXPECT_EQ(registeredNames.count(RegisteredName(text)), 1u) << "not registered: " << text;
        }
    }
    EXPECT_GT(checked, 100u);
}

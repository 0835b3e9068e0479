/*
 * Compares the registered internal calls with a name list read from the repository, and the list
 * of registration groups with the sources that define them. The list holds resolve texts with a
 * parameter list while the registry holds names without one, so RegisteredName shortens a text
 * before it is looked up among the registered names. Both inputs are read from disk at run time
 * through RepositoryPath, so the tests depend on the working directory they are started in.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/DebugBindings.h"
#include "Runtime/Vortan/InternalCalls/InternalCallRegistrationList.h"
#include "Tests/Common/LogCapture.h"

namespace
{
constexpr const char* kNameList = "Runtime/Vortan/InternalCalls/InternalCallNames.txt";
// Changes together with the name list: the first test stops at once when the two numbers differ.
constexpr size_t kInternalCallCount = 737;

// A file of the repository, found from the working directory upwards.
std::filesystem::path RepositoryPath(const char* relative)
{
    std::filesystem::path folder = std::filesystem::current_path();
    // Checks the working directory and its five nearest parents; after a sixth step up the path is
    // returned unchecked. A file that is nowhere gives a path that does not exist, and the failure
    // shows in the caller.
    for (int up = 0; up < 6 && !std::filesystem::exists(folder / relative); ++up)
        folder = folder.parent_path();
    return folder / relative;
}

// The list's resolve texts.
std::vector<std::string> ReadNameList()
{
    // A file that cannot be opened gives an empty vector, which the callers' checks on the number
    // of texts turn into a failure.
    std::ifstream file(RepositoryPath(kNameList));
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
    // "A::B(C)" gives "A::B". Without a '(' find returns npos and the whole text is kept.
    return text.substr(0, text.find('('));
}

// A stub as the script layer declares one, asking with a resolve text of the list.
void CallThroughStub(const std::string& text)
{
    // The void() signature fits no particular call. The stub is meant for names outside the
    // registered set, where the call has to throw before any function runs.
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
        // back() needs a non-empty text, which holds because ReadNameList drops empty lines.
        EXPECT_TRUE(text.rfind("TavixEngine.", 0) == 0 && text.find("::") != std::string::npos &&
                    text.back() == ')' && text.find(' ') == std::string::npos)
            << text;
        // Uniqueness is judged without the parameter list, so two overloads of one method count as
        // a duplicate, just as they would share one registered name.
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
        // Registered calls are resolved but not run, as the stub's void() would not match
        // functions that take parameters.
        if (registeredNames.count(RegisteredName(text)) != 0)
        {
            EXPECT_NE(VortanApiResolveInternalCall(text.c_str()), nullptr) << text;
            continue;
        }
        // The second attempt builds a new stub for the same text: a failed lookup has to raise
        // again, with the same message.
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
    // Each prefix ends in "::", so "TavixEngine.Animation::" does not also take the calls of
    // AnimationState, nor "TavixEngine.GUI::" those of GUIStyle.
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
    // Without a lower bound the loops would pass when the list could not be read and nothing was
    // compared.
    EXPECT_GT(checked, 100u);
}

// A group whose registration function is defined but missing from the list still links (nothing calls
// it) and registers nothing: every definition in the groups' folder must be listed, once.
TEST(InternalCallGroupList, ListsEveryRegistrationFunctionTheGroupsDefine)
{
// Turns a group X into the text "X" with a trailing comma, so that the expanded group list forms
// an initializer list.
#define TAVIX_INTERNAL_CALL_GROUP_NAME(Group) #Group,
    const std::vector<std::string> listedGroups = {TAVIX_INTERNAL_CALL_GROUPS(TAVIX_INTERNAL_CALL_GROUP_NAME)};
#undef TAVIX_INTERNAL_CALL_GROUP_NAME
    // A multiset keeps repeated entries, so a group listed twice counts 2 below and fails; a set
    // would hide it.
    std::multiset<std::string> listed(listedGroups.begin(), listedGroups.end());
    std::set<std::string> defined;
    // The whole line has to match, starting in its first column and with the brace on another
    // line: "void RegisterXBindings()" yields "X", while a declaration ending in ';' yields
    // nothing.
    const std::regex definition(R"(^void Register(\w+)Bindings\(\)\s*$)");
    const std::filesystem::path folder = RepositoryPath("Runtime/Vortan/InternalCalls");
    // Subfolders are not entered, so a group defined in one would count as listed but not defined.
    // A folder that does not exist makes the iterator throw.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        if (entry.path().extension() != ".cpp")
            continue;
        std::ifstream file(entry.path());
        std::smatch match;
        for (std::string line; std::getline(file, line);)
        {
            if (std::regex_match(line, match, definition))
            {
                EXPECT_TRUE(defined.insert(match[1]).second) << "defined twice: " << match[1];
            }
        }
    }
    ASSERT_FALSE(defined.empty()) << "no group read from " << folder;
    for (const std::string& group : defined)
        EXPECT_EQ(listed.count(group), 1u) << "Register" << group << "Bindings is defined but not listed once";
    for (const std::string& group : listed)
        EXPECT_EQ(defined.count(group), 1u) << group << " is listed but no file defines its registration";
}

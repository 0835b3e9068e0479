/*
 * Checks how a SessionContainer writes its events to a folder and reads them back, builds request
 * bodies from them and deletes the folder. The folder holds e for the event lines, s for the
 * session header, g for the group marker and, once marked sent, an empty d. m_Container saves and
 * m_Loaded loads; both use the same temporary archive folder, so a folder name is enough to pass
 * from one to the other. LoadWritten() goes round Save() to feed in malformed or cut-off lines.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"
#include "Tests/Runtime/Services/CloudWebService/CloudServiceFixture.h"

using namespace TavixEngine::CloudWebService;
using namespace CloudServiceTests;

namespace
{
constexpr size_t kReadBuffer = 2048;

class SessionArchive : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Container.SetArchivePath(m_Folder.Core());
        m_Loaded.SetArchivePath(m_Folder.Core());
    }
    // The function is shared by all containers, so a test that ends early must not leave its
    // replacement to the next one; null brings back the normal removal.
    void TearDown() override { SessionContainer::SetRemoveFolderFunction(nullptr); }

    void Add(SessionContainer& container, const std::string& json, uint32_t flags = 0)
    {
        // Passing the length keeps a text with NUL bytes whole.
        EventRecord* event = EventRecord::Create(core::string(json.c_str(), json.size()), flags, kEventKindConfigured);
        container.AddEvent(event);
        event->Release();
    }
    std::string FolderPath(const SessionContainer& container) const
    {
        return m_Folder.Path() + "/" + container.GetFolderName().c_str();
    }
    // ReadWhole() gives "<missing>" for an absent file, which keeps it apart from an empty one.
    std::string File(const SessionContainer& container, const char* name) const { return ReadWhole(FolderPath(container) + "/" + name); }
    // Writes a folder by hand and loads it into m_Loaded.
    bool LoadWritten(const std::string& name, const std::string& events, const char* header = nullptr)
    {
        const std::string folder = m_Folder.Path() + "/" + name;
        CreateDirectoryAtPath(folder.c_str());
        // The events file is written even when empty, the header file only when one is given.
        WriteWhole(folder + "/e", events);
        if (header != nullptr)
            WriteWhole(folder + "/s", header);
        // A table test loads into the same container case after case, so events of the previous
        // case must go first.
        m_Loaded.Clear();
        return m_Loaded.Load(core::string(name.c_str()), m_Buffer, sizeof(m_Buffer));
    }
    std::vector<std::pair<uint32_t, std::string>> LoadedEvents() const
    {
        std::vector<std::pair<uint32_t, std::string>> out;
        for (const EventRecord* event : m_Loaded.GetEvents())
            out.emplace_back(event->GetFlags(), std::string(event->GetJson().data(), event->GetJson().size()));
        return out;
    }

    MovableClock m_Clock;
    TemporaryFolder m_Folder;
    SessionContainer m_Container;
    SessionContainer m_Loaded;
    char m_Buffer[kReadBuffer];
};

using Events = std::vector<std::pair<uint32_t, std::string>>;
} // namespace

TEST_F(SessionArchive, SaveWritesTheFilesByteForByteAndLoadReadsThemBack)
{
    m_Container.SetSessionHeader(R"({"session":9})");
    m_Container.SetGroupMarker("3|http://x/y");
    Add(m_Container, "{}", 3);
    Add(m_Container, R"({"a":1})");
    Add(m_Container, R"({"b":2})", kEventFlagSendNow);
    ASSERT_TRUE(m_Container.Save());
    EXPECT_FALSE(m_Container.IsDirty());

    const uint64_t id = m_Container.GetDataBlockId();
    // The id is the time in seconds times kIdTimeFactor plus the counter, so division gives back
    // the time and the remainder gives the counter.
    EXPECT_EQ(id / SessionContainer::kIdTimeFactor, static_cast<uint64_t>(kStartSeconds));
    // Both values are seeds going in and hash halves coming out; the seeds must match those behind
    // the folder name or the comparison below fails.
    uint64_t hash1 = 0x12345678, hash2 = 0x12345678;
    const std::string header = R"({"session":9})";
    SpookyHash::Hash128(header.data(), header.size(), &hash1, &hash2);
    char expectedName[64];
    // The name is the id, a dot and the low 32 bits of the first hash half, padded to eight hex
    // digits.
    std::snprintf(expectedName, sizeof(expectedName), "%llu.%08x", static_cast<unsigned long long>(id), static_cast<uint32_t>(hash1));
    EXPECT_EQ(std::string(m_Container.GetFolderName().c_str()), expectedName);

    // A flag value is written in parentheses before the JSON and left out when it is 0.
    EXPECT_EQ(File(m_Container, "e"), "(3){}\n{\"a\":1}\n(1){\"b\":2}\n");
    EXPECT_EQ(File(m_Container, "s"), header);
    EXPECT_EQ(File(m_Container, "g"), "3|http://x/y");
    EXPECT_EQ(File(m_Container, "d"), "<missing>");

    ASSERT_TRUE(m_Loaded.Load(m_Container.GetFolderName(), m_Buffer, sizeof(m_Buffer)));
    EXPECT_EQ(LoadedEvents(), (Events{{3, "{}"}, {0, R"({"a":1})"}, {1, R"({"b":2})"}}));
    // The events with flags 3 and 1 count, the one with 0 does not.
    EXPECT_EQ(m_Loaded.GetFlaggedCount(), 2u);
    EXPECT_EQ(m_Loaded.GetDataBlockId(), id);
    EXPECT_EQ(m_Loaded.GetCounter(), static_cast<uint16_t>(id % SessionContainer::kIdTimeFactor));
    EXPECT_EQ(std::string(m_Loaded.GetSessionHeader().c_str()), header);
    EXPECT_EQ(std::string(m_Loaded.GetGroupMarker().c_str()), "3|http://x/y");
    EXPECT_FALSE(m_Loaded.IsDirty());
}

TEST_F(SessionArchive, ReSavingAfterRemovalsLeavesExactlyTheRemainingEvents)
{
    for (int i = 0; i < 5; ++i)
        Add(m_Container, "{\"n\":" + std::to_string(i) + "}");
    ASSERT_TRUE(m_Container.Save());
    const core::string folder = m_Container.GetFolderName();
    // Of events 0 to 4 the first three go. The second save keeps the folder name and replaces the
    // file rather than appending, so just 3 and 4 remain.
    m_Container.RemoveFirstEvents(3);
    EXPECT_TRUE(m_Container.IsDirty());
    ASSERT_TRUE(m_Container.Save());
    EXPECT_EQ(m_Container.GetFolderName(), folder);
    EXPECT_EQ(File(m_Container, "e"), "{\"n\":3}\n{\"n\":4}\n");
    // Asking for more events than there are empties the container instead of failing.
    m_Container.RemoveFirstEvents(99);
    EXPECT_EQ(m_Container.GetEventCount(), 0u);
    // No events, but the header file still goes out: the save stands.
    ASSERT_TRUE(m_Container.Save());
    EXPECT_EQ(File(m_Container, "e"), "");
}

TEST_F(SessionArchive, IdsOfOneSecondDifferInTheCounterWhichWraps)
{
    // The counter is 16 bits wide and shared by all containers: a gets 65535 and b wraps to 0. Ids
    // of one second thus stay distinct but do not always rise; b's is smaller than a's although
    // its event was added later.
    SessionContainer::SetBlockCounter(65535);
    SessionContainer a, b;
    Add(a, "{}");
    Add(b, "{}");
    EXPECT_EQ(a.GetDataBlockId() / SessionContainer::kIdTimeFactor, b.GetDataBlockId() / SessionContainer::kIdTimeFactor);
    EXPECT_EQ(a.GetCounter(), 65535);
    EXPECT_EQ(b.GetCounter(), 0);
    EXPECT_EQ(a.GetDataBlockId() % SessionContainer::kIdTimeFactor, 65535u);
    EXPECT_EQ(b.GetDataBlockId() % SessionContainer::kIdTimeFactor, 0u);
    // Clearing gives up the id as well as the events.
    a.Clear();
    EXPECT_EQ(a.GetDataBlockId(), 0u);
    EXPECT_EQ(a.GetEventCount(), 0u);
}

TEST_F(SessionArchive, EventLinesOfEveryShapeLoadOrDropAsWritten)
{
    // At 5011 characters this line is more than twice the size of the 2048-byte buffer, so it has
    // to be put together from several reads.
    const std::string longLine = "{\"long\":\"" + std::string(5000, 'x') + "\"}";
    const struct
    {
        const char* what;
        // A prefix counts as a flag only if it is digits in closed parentheses and fits 32 bits:
        // (4294967295) does, (4294967296) does not, and then the whole line is kept as JSON with
        // flags 0. A line counts once its feed is there, so a last line cut short is dropped. The
        // std::string type lets one case carry a NUL byte.
        std::string events;
        Events expected;
    } cases[] = {
        {"an unclosed flag is JSON", "(12\n", {{0, "(12"}}},
        {"non-digits in the flag", "(1a){}\n(){}\n", {{0, "(1a){}"}, {0, "(){}"}}},
        {"a flag past 32 bits", "(4294967296){}\n(4294967295){}\n", {{0, "(4294967296){}"}, {4294967295u, "{}"}}},
        {"nothing after the flag", "(7)\n", {{7, ""}}},
        {"empty lines are skipped", "\n\n{}\n\n", {{0, "{}"}}},
        {"a last line without a feed is dropped", "{\"a\":1}\n{\"cut", {{0, "{\"a\":1}"}}},
        {"NUL bytes stay inside their line", std::string("{\"a\0b\"}\n", 8), {{0, std::string("{\"a\0b\"}", 7)}}},
        {"a line longer than the buffer stays whole", "{}\n" + longLine + "\n(2){}\n", {{0, "{}"}, {0, longLine}, {2, "{}"}}},
        {"a huge unfinished line is dropped whole", "{}\n" + longLine, {{0, "{}"}}},
        {"carriage returns are part of the text", "{}\r\n", {{0, "{}\r"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadWritten("1800000000.00000001", c.events));
        EXPECT_EQ(LoadedEvents(), c.expected);
    }
}

TEST_F(SessionArchive, LoadNeedsLeadingDigitsAndAnEventsOrHeaderFile)
{
    // The events file is fine here; the name alone is refused, for lack of leading digits.
    EXPECT_FALSE(LoadWritten("abc.00000001", "{}\n"));
    EXPECT_FALSE(m_Loaded.Load("1800000000.ffffffff", m_Buffer, sizeof(m_Buffer))); // no such folder
    // An empty events file does not stop the load, which still brings in the header.
    EXPECT_TRUE(LoadWritten("1800000000.00000002", "", "{\"h\":1}"));
    EXPECT_EQ(std::string(m_Loaded.GetSessionHeader().c_str()), "{\"h\":1}");
}

TEST_F(SessionArchive, BodiesAreCompactAndUnescaped)
{
    Add(m_Container, R"({"a":1})", kEventFlagSendNow);
    // The empty event adds no text to a body but counts as used, so three events are reported for
    // two array entries.
    Add(m_Container, "");
    Add(m_Container, R"({"b":"q\"x"})");
    size_t events = 0, flagged = 0;
    EXPECT_EQ(std::string(m_Container.BuildObjectBody(9, "header", "events", &events, &flagged).c_str()),
              R"({"events":[{"a":1},{"b":"q\"x"}]})");
    EXPECT_EQ(events, 3u);
    EXPECT_EQ(flagged, 1u);
    EXPECT_EQ(std::string(m_Container.BuildLinesBody(9, "common", &events, &flagged).c_str()), "{\"a\":1}\n{\"b\":\"q\\\"x\"}\n");

    m_Container.SetSessionHeader(R"({"s":1})");
    EXPECT_EQ(std::string(m_Container.BuildObjectBody(1, "hd", "ev", &events, &flagged).c_str()), R"({"hd":{"s":1},"ev":[{"a":1}]})");
    EXPECT_EQ(events, 1u);
    // The limit of 2 covers {"a":1} and the empty event, so one event line follows the header
    // line. Before the session header was set, both kinds of body left the header part out.
    EXPECT_EQ(std::string(m_Container.BuildLinesBody(2, "c", &events, &flagged).c_str()), "{\"c\":{\"s\":1}}\n{\"a\":1}\n");
    EXPECT_EQ(events, 2u);
}

namespace
{
// Reports failure and leaves the folder alone, imitating a folder that cannot be removed.
bool NeverRemoves(const core::string&)
{
    return false;
}
} // namespace

TEST_F(SessionArchive, AFolderThatStaysIsDiagnosedAndReportedInTheDeleteFailedBody)
{
    m_Container.SetSessionHeader(R"({"s":1})");
    Add(m_Container, "{}");
    ASSERT_TRUE(m_Container.Save());
    const core::string name = m_Container.GetFolderName();

    SessionContainer::SetRemoveFolderFunction(&NeverRemoves);
    // When the folder stays, the outcome for its single files is recorded, and the body below
    // turns that into its files list: result 1 for a deleted file, locked 0 for one that is not
    // locked.
    EXPECT_FALSE(m_Container.DeleteFolder(name));
    const DeleteDiagnostics& d = m_Container.GetDeleteDiagnostics();
    // The files themselves could go: only the folder stayed.
    EXPECT_TRUE(d.eventsDeleted);
    EXPECT_TRUE(d.headerDeleted);
    EXPECT_FALSE(d.eventsLocked);
    EXPECT_FALSE(d.folderLocked);
    EXPECT_EQ(std::string(m_Container.BuildDeleteFailedBody("header", "events").c_str()),
              std::string(R"({"header":{"s":1},"events":[{"type":"error","name":"delete_failed","custom_params":{"path":")") +
                  m_Folder.Path() + R"(","folder":")" + name.c_str() +
                  R"(","files":[{"name":"e","result":1,"locked":0},{"name":"s","result":1,"locked":0}]}}]})");

    EXPECT_FALSE(m_Container.IsMarkedSent(name));
    // Marking works although e and s are gone, because the folder still stands. The mark shows as
    // an empty d file.
    m_Container.MarkSent(name);
    EXPECT_TRUE(m_Container.IsMarkedSent(name));
    EXPECT_EQ(ReadWhole(m_Folder.Path() + "/" + name.c_str() + "/d"), "");

    SessionContainer::SetRemoveFolderFunction(nullptr);
    // With the normal removal back, the folder goes together with the d file in it.
    EXPECT_TRUE(m_Container.DeleteFolder(name));
    EXPECT_FALSE(DirectoryExists(core::string((m_Folder.Path() + "/" + name.c_str()).c_str())));
    // An empty name never reaches the archive folder itself.
    EXPECT_TRUE(m_Container.DeleteFolder(""));
    EXPECT_TRUE(DirectoryExists(m_Folder.Core()));
}

TEST_F(SessionArchive, ASaveWithNoEventsAndAFailedHeaderWriteStaysDirty)
{
    Add(m_Container, "{}");
    ASSERT_TRUE(m_Container.Save());
    // A folder where the header file belongs: its write fails.
    ASSERT_TRUE(RemovePath(core::string((FolderPath(m_Container) + "/s").c_str())));
    ASSERT_TRUE(CreateDirectoryAtPath((FolderPath(m_Container) + "/s").c_str()));
    // With no events left, the save depends on the header file, whose write is blocked by the
    // folder above. Staying dirty keeps the change due for a later save.
    m_Container.RemoveFirstEvents(1);
    EXPECT_FALSE(m_Container.Save());
    EXPECT_TRUE(m_Container.IsDirty());
    Add(m_Container, "{\"again\":1}");
    // The header path is still blocked, yet writing the one event is enough for the save to
    // succeed and clear the dirty state.
    EXPECT_TRUE(m_Container.Save());
    EXPECT_FALSE(m_Container.IsDirty());
}

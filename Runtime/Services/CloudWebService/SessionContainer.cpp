/*
 * Collects queued events behind a session header, mirrors them into one folder per batch and turns
 * them into request bodies. A batch gets its id with its first event, or at the latest when saved;
 * the id and a hash of the header name the folder. Loading takes the id back out of that name and
 * the events out of a line-based file, whose optional flag prefix is written and parsed here. The
 * body builders take events from the front without removing them, and report a count that fits the
 * call that drops them afterwards. The block counter and the folder removal function are shared by
 * all containers.
 */
#include "Runtime/Services/CloudWebService/SessionContainer.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Services/CloudWebService/CloudClock.h"

namespace TavixEngine::CloudWebService
{
namespace
{
constexpr const char* kEventsFile = "e";
constexpr const char* kHeaderFile = "s";
constexpr const char* kMarkerFile = "g";
constexpr const char* kSentFile = "d";
constexpr uint64_t kFolderHashSeed = 0x12345678;
constexpr uint32_t kSessionFileFlags = 10;

// Wraps from 65535 to 0. Every value stays below kIdTimeFactor, so the counter part of an id never
// spills into the time part.
std::atomic<uint16_t> s_BlockCounter{0};

bool RemoveFolderWithContents(const core::string& path)
{
    return RemovePath(path);
}

std::atomic<SessionContainer::RemoveFolderFunction> s_RemoveFolder{&RemoveFolderWithContents};

// The file is created first so that the flags have a path to apply to, and it is opened for
// writing last.
bool OpenForWriting(File& file, const core::string& folder, const char* name)
{
    const core::string path = JoinPath(folder, name);
    if (!CreateFileAtPath(path.c_str()))
        return false;
    SetPathFlags(path, kSessionFileFlags, kSessionFileFlags);
    return file.Open(path, kFileOpenModeWrite, 0);
}

bool WriteWholeFile(const core::string& folder, const char* name, const core::string& text)
{
    File file;
    if (!OpenForWriting(file, folder, name))
        return false;
    // Empty text counts as written without a Write call.
    const bool written = text.empty() || file.Write(text.data(), text.size());
    // Close comes first in the condition so that it also runs after a failed write.
    return file.Close() && written;
}

// A line "(flags)json": flags are the decimal digits up to the first ')' and must fit 32 bits.
bool ParseFlaggedLine(const char* line, size_t length, uint32_t& flags, size_t& jsonStart)
{
    if (length == 0 || line[0] != '(')
        return false;
    const void* close = std::memchr(line, ')', length);
    if (close == nullptr)
        return false;
    const size_t end = static_cast<size_t>(static_cast<const char*>(close) - line);
    // "()" holds no digits and is not a flag prefix.
    if (end == 1)
        return false;
    uint64_t value = 0;
    for (size_t i = 1; i < end; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(line[i] - '0');
        // Checking after each digit keeps value within 32 bits before the next multiplication, so
        // the 64-bit arithmetic cannot overflow however many digits follow.
        if (value > UINT32_MAX)
            return false;
    }
    // The outputs are written only on success, so a caller's defaults survive a rejected line. For
    // "(5){}" the ')' is at index 2, flags become 5 and the JSON starts at index 3.
    flags = static_cast<uint32_t>(value);
    jsonStart = end + 1;
    return true;
}

void AppendNumber(core::string& out, uint64_t value)
{
    // A 64-bit value has at most 20 decimal digits, which leaves room for the terminator.
    char text[24];
    const int length = std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(value));
    out.append(text, static_cast<size_t>(length));
}
} // namespace

EventRecord* EventRecord::Create(const core::string& json, uint32_t flags, int32_t kind)
{
    EventRecord* record = TAVIX_NEW(EventRecord, MemoryLabel::CloudService);
    record->m_Json = json;
    record->m_Flags = flags;
    record->m_Kind = kind;
    return record;
}

void EventRecord::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes done by other threads before their own Release
    // visible to the one that deletes.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(this, MemoryLabel::CloudService);
}

SessionContainer::~SessionContainer()
{
    ReleaseEvents();
}

void SessionContainer::SetBlockCounter(uint16_t value)
{
    s_BlockCounter.store(value);
}

void SessionContainer::SetRemoveFolderFunction(RemoveFolderFunction function)
{
    // Null restores the default removal.
    s_RemoveFolder.store(function != nullptr ? function : &RemoveFolderWithContents);
}

void SessionContainer::AssignDataBlockId()
{
    m_CreationTime = static_cast<uint32_t>(CloudNowSeconds());
    m_Counter = s_BlockCounter.fetch_add(1);
    // The creation second fills the upper decimal digits and the counter the lower five: second
    // 1700000000 with counter 7 gives 170000000000007. Even the largest 32-bit time fits easily
    // into 64 bits after the multiplication.
    m_DataBlockId = static_cast<uint64_t>(m_CreationTime) * kIdTimeFactor + m_Counter;
}

bool SessionContainer::AddEvent(EventRecord* event)
{
    // The container takes a reference of its own; the caller keeps its reference and still has to
    // release it.
    event->Retain();
    m_Events.push_back(event);
    if ((event->GetFlags() & kEventFlagSendNow) != 0)
        ++m_FlaggedCount;
    // Zero means no id yet, so the id carries the time of the first event rather than that of the
    // first save.
    if (m_DataBlockId == 0)
        AssignDataBlockId();
    m_Dirty = true;
    return true;
}

// Drops events from the front, with a count beyond the end taken as all of them. The id and folder
// name stay, so a following Save goes to the same folder.
void SessionContainer::RemoveFirstEvents(size_t count)
{
    if (m_Events.empty())
        return;
    const size_t removed = count < m_Events.size() ? count : m_Events.size();
    for (size_t i = 0; i < removed; ++i)
    {
        // The flags must be read before Release, which may free the record.
        if ((m_Events[i]->GetFlags() & kEventFlagSendNow) != 0)
            --m_FlaggedCount;
        m_Events[i]->Release();
    }
    m_Events.erase(m_Events.begin(), m_Events.begin() + static_cast<std::ptrdiff_t>(removed));
    m_Dirty = true;
}

void SessionContainer::ReleaseEvents()
{
    for (EventRecord* event : m_Events)
        event->Release();
    m_Events.clear();
    m_FlaggedCount = 0;
}

// Makes the container ready for another batch without touching the disk. The archive path,
// producer, slot index and delete diagnostics are kept; the id returns to 0 so that the next
// AddEvent or Save draws a new one.
void SessionContainer::Clear()
{
    m_FolderName.clear();
    m_SessionHeader.clear();
    m_GroupMarker.clear();
    ReleaseEvents();
    m_InUse = m_Dirty = m_Held = m_TimerArmed = m_TimerFired = false;
    m_DataBlockId = 0;
    m_CreationTime = 0;
    m_Counter = 0;
}

core::string SessionContainer::FolderNameFor(uint64_t dataBlockId, const core::string& header)
{
    // Hash128 reads its seeds from these two variables and writes the hash back into them. The
    // name uses the low 32 bits of the first, so the same id and header always give the same
    // folder name.
    uint64_t hash1 = kFolderHashSeed;
    uint64_t hash2 = kFolderHashSeed;
    SpookyHash::Hash128(header.data(), header.size(), &hash1, &hash2);
    return Format("%llu.%08x", static_cast<unsigned long long>(dataBlockId), static_cast<uint32_t>(hash1));
}

bool SessionContainer::ParseDataBlockId(const core::string& folderName, uint64_t& id)
{
    id = 0;
    size_t i = 0;
    // Stops at the first character that is not a digit, which in names built by FolderNameFor is
    // the dot before the hash.
    for (; i < folderName.size() && folderName[i] >= '0' && folderName[i] <= '9'; ++i)
        id = id * 10 + static_cast<uint64_t>(folderName[i] - '0');
    return i > 0;
}

core::string SessionContainer::GetFolderPath(const core::string& folderName) const
{
    return JoinPath(m_ArchivePath, folderName);
}

bool SessionContainer::Save()
{
    // The name is settled once. A header changed after the first save does not move the batch to
    // another folder.
    if (m_FolderName.empty())
    {
        if (m_DataBlockId == 0)
            AssignDataBlockId();
        m_FolderName = FolderNameFor(m_DataBlockId, m_SessionHeader);
    }
    const core::string folder = GetFolderPath(m_FolderName);
    if (!CreateDirectoryAtPath(folder.c_str()))
        return false;

    bool eventsWritten = false;
    {
        File file;
        if (OpenForWriting(file, folder, kEventsFile))
        {
            core::string lines;
            for (const EventRecord* event : m_Events)
            {
                // Flags of zero are left out, and the loader gives a line without a prefix zero
                // flags. An event with flags 3 becomes "(3)" followed by its JSON.
                if (event->GetFlags() != 0)
                {
                    lines += '(';
                    AppendNumber(lines, event->GetFlags());
                    lines += ')';
                }
                // The text goes in as it is and the loader splits at line feeds, so it must not
                // contain a raw line feed if it is to come back as one event.
                lines += event->GetJson();
                lines += '\n';
            }
            const bool written = lines.empty() || file.Write(lines.data(), lines.size());
            // With no events this stays false even if the file was written, which leaves the
            // result of the save to the header.
            eventsWritten = file.Close() && written && !m_Events.empty();
        }
    }
    const bool headerWritten = WriteWholeFile(folder, kHeaderFile, m_SessionHeader);
    if (!m_GroupMarker.empty())
        WriteWholeFile(folder, kMarkerFile, m_GroupMarker);

    // One of the two files is enough for the save to count. The group marker has no say in the
    // result.
    if (!eventsWritten && !headerWritten)
        return false;
    m_Dirty = false;
    return true;
}

void SessionContainer::AddLoadedLine(const char* line, size_t length)
{
    // Blank lines produce no event.
    if (length == 0)
        return;
    uint32_t flags = 0;
    size_t jsonStart = 0;
    core::string json;
    // A line that starts with '(' but has no valid prefix is kept whole as JSON, with flags 0.
    if (ParseFlaggedLine(line, length, flags, jsonStart))
        json.assign(line + jsonStart, length - jsonStart);
    else
        json.assign(line, length);
    // The reference from Create passes to the container, so there is no Retain as in AddEvent. The
    // file stores no kind, hence every loaded event gets the configured one.
    EventRecord* event = EventRecord::Create(json, flags, kEventKindConfigured);
    m_Events.push_back(event);
    if ((flags & kEventFlagSendNow) != 0)
        ++m_FlaggedCount;
}

bool SessionContainer::ReadEvents(const core::string& path, char* buffer, size_t bufferSize)
{
    // The events held so far are dropped even if the file then cannot be opened.
    ReleaseEvents();
    File file;
    if (buffer == nullptr || bufferSize == 0 || !file.Open(path, kFileOpenModeRead, 0))
        return false;
    const uint64_t length = file.GetFileLength();
    uint64_t position = 0;
    // A line longer than the buffer grows here until its line feed comes, so it stays one event.
    core::string carried;
    // With an 8-byte buffer, "abc", "defgh" and their line feeds arrive as two chunks. The first
    // yields "abc" and carries "defg"; the second adds "h", meets the line feed and yields
    // "defgh".
    while (position < length)
    {
        const uint64_t wanted = length - position < bufferSize ? length - position : bufferSize;
        const uint64_t got = file.Read(buffer, wanted);
        // No progress before the expected length is an error and would otherwise loop forever.
        // Events parsed up to then remain in the list.
        if (got == 0)
            return false;
        position += got;
        const char* chunk = buffer;
        size_t left = static_cast<size_t>(got);
        while (left > 0)
        {
            const void* feed = std::memchr(chunk, '\n', left);
            if (feed == nullptr)
            {
                carried.append(chunk, left);
                break;
            }
            const size_t lineLength = static_cast<size_t>(static_cast<const char*>(feed) - chunk);
            // A line that lies wholly in the chunk is parsed in place, without a copy through
            // carried.
            if (carried.empty())
                AddLoadedLine(chunk, lineLength);
            else
            {
                carried.append(chunk, lineLength);
                AddLoadedLine(carried.data(), carried.size());
                carried.clear();
            }
            chunk += lineLength + 1;
            left -= lineLength + 1;
        }
    }
    // What is still carried had no line feed: a cut-off last event, dropped.
    return true;
}

// Restores a batch from its folder; a name without leading digits is refused before anything
// changes. Header and marker are replaced only by non-empty text, so a container that held another
// batch keeps the old ones unless Clear ran first.
bool SessionContainer::Load(const core::string& folderName, char* buffer, size_t bufferSize)
{
    uint64_t id = 0;
    if (!ParseDataBlockId(folderName, id))
        return false;
    m_DataBlockId = id;
    // Reverses AssignDataBlockId: 170000000000007 splits into second 1700000000 and counter 7.
    m_CreationTime = static_cast<uint32_t>(id / kIdTimeFactor);
    m_Counter = static_cast<uint16_t>(id % kIdTimeFactor);
    m_FolderName = folderName;

    const core::string folder = GetFolderPath(folderName);
    const bool eventsRead = ReadEvents(JoinPath(folder, kEventsFile), buffer, bufferSize);
    core::string text;
    bool headerRead = false;
    if (ReadTextFile(text, JoinPath(folder, kHeaderFile)))
    {
        headerRead = true;
        if (!text.empty())
            m_SessionHeader = text;
    }
    text.clear();
    if (ReadTextFile(text, JoinPath(folder, kMarkerFile)) && !text.empty())
        m_GroupMarker = text;

    // Either file is enough for a usable batch. An events file that is present but empty counts as
    // read.
    if (!eventsRead && !headerRead)
        return false;
    m_Dirty = false;
    return true;
}

void SessionContainer::RecordFileDiagnostics(const core::string& folder, const char* name, bool& deleted, bool& locked)
{
    const core::string path = JoinPath(folder, name);
    // A file that does not exist counts as deleted and not locked.
    if (!FileExists(path) || DeleteAtPath(path.c_str(), false))
    {
        deleted = true;
        locked = false;
        return;
    }
    // Queried before the file is opened below, so the answer does not reflect a handle of this
    // method's own.
    locked = IsPathLocked(path);
    // Spoil the first byte so that a file that stays cannot be read back as the events it held.
    File file;
    if (file.Open(path, kFileOpenModeReadWrite, 0))
    {
        file.Write("\n", 1);
        // Closed before the next deletion attempt, which an open handle could block on some
        // platforms.
        file.Close();
    }
    deleted = DeleteAtPath(path.c_str(), false);
}

bool SessionContainer::DeleteFolder(const core::string& folderName)
{
    // Starts from a blank record, so the diagnostics describe this call and not an earlier one.
    m_DeleteDiagnostics = DeleteDiagnostics();
    // An empty name would name the archive folder itself.
    if (folderName.empty())
        return true;
    const core::string folder = GetFolderPath(folderName);
    // Loaded once, so all attempts in this call use the same function even if it is replaced
    // meanwhile.
    const RemoveFolderFunction remove = s_RemoveFolder.load();
    remove(folder);
    // Success is judged by whether the folder is gone; what the removal function returns is
    // ignored.
    if (!DirectoryExists(folder))
        return true;
    remove(folder);
    if (!DirectoryExists(folder))
        return true;

    // Two attempts have failed. The lock state is noted, the events and header files are tried one
    // by one, and a last removal follows in case those files were what held the folder.
    m_DeleteDiagnostics.folderLocked = IsPathLocked(folder);
    RecordFileDiagnostics(folder, kEventsFile, m_DeleteDiagnostics.eventsDeleted, m_DeleteDiagnostics.eventsLocked);
    RecordFileDiagnostics(folder, kHeaderFile, m_DeleteDiagnostics.headerDeleted, m_DeleteDiagnostics.headerLocked);
    remove(folder);
    return !DirectoryExists(folder);
}

void SessionContainer::MarkSent(const core::string& folderName)
{
    if (folderName.empty())
        return;
    // The file stays empty: its existence is the whole mark, and IsMarkedSent checks nothing else.
    File file;
    if (OpenForWriting(file, GetFolderPath(folderName), kSentFile))
        file.Close();
}

bool SessionContainer::IsMarkedSent(const core::string& folderName) const
{
    return FileExists(JoinPath(GetFolderPath(folderName), kSentFile));
}

size_t SessionContainer::EventTextSize(size_t count) const
{
    const size_t taken = count < m_Events.size() ? count : m_Events.size();
    size_t size = 0;
    // Empty texts are counted with their separator too, so for BuildLinesBody, which skips them,
    // this is an upper bound.
    for (size_t i = 0; i < taken; ++i)
        size += m_Events[i]->GetJson().size() + 1;
    return size;
}

namespace
{
// Writes into storage sized beforehand: the body builders run for every request of the service.
struct BodyWriter
{
    // Puts advance this pointer without a bounds check, so the storage must be sized for
    // everything written.
    char* out;
    void Put(char c) { *out++ = c; }
    void Put(const char* text, size_t length)
    {
        std::memcpy(out, text, length);
        out += length;
    }
    void Put(const core::string& text) { Put(text.data(), text.size()); }
};
} // namespace

// Works in two passes: the first measures the body exactly, the second fills it. Both must skip
// the same empty texts and agree on every punctuation mark; a change to the output format needs
// the matching change in the size sum.
core::string SessionContainer::BuildObjectBody(size_t count, const core::string& headerKey, const core::string& eventsKey,
                                               size_t* eventsOut, size_t* flaggedOut) const
{
    const size_t taken = count < m_Events.size() ? count : m_Events.size();
    size_t flagged = 0;
    size_t texts = 0;
    size_t eventBytes = 0;
    for (size_t i = 0; i < taken; ++i)
    {
        const EventRecord* event = m_Events[i];
        flagged += (event->GetFlags() & kEventFlagSendNow) != 0 ? 1 : 0;
        const size_t length = event->GetJson().size();
        texts += length != 0 ? 1 : 0;
        eventBytes += length;
    }
    // {"key":header,"events":[a,b]}
    const size_t headerBytes = m_SessionHeader.empty() ? 0 : headerKey.size() + m_SessionHeader.size() + 4;
    // With header key "h", header {}, events key "e" and events 1 and 2, headerBytes is 1 + 2 + 4
    // = 7 and the sum is 1 + 7 + 1 + 3 + 1 + 2 + 1 + 1 + 1 = 18, the length of {"h":{},"e":[1,2]}.
    const size_t size = 1 + headerBytes + eventsKey.size() + 3 + 1 + eventBytes + (texts > 1 ? texts - 1 : 0) + 1 + 1;
    core::string body(size, '\0');
    BodyWriter writer{body.data()};
    writer.Put('{');
    if (!m_SessionHeader.empty())
    {
        writer.Put('"');
        writer.Put(headerKey);
        writer.Put("\":", 2);
        writer.Put(m_SessionHeader);
        writer.Put(',');
    }
    writer.Put('"');
    writer.Put(eventsKey);
    writer.Put("\":[", 3);
    // The comma depends on whether a text was written, not on the index, because leading events
    // may be empty and skipped.
    bool first = true;
    for (size_t i = 0; i < taken; ++i)
    {
        const core::string& json = m_Events[i]->GetJson();
        if (json.empty())
            continue;
        if (!first)
            writer.Put(',');
        writer.Put(json);
        first = false;
    }
    writer.Put("]}", 2);
    // Empty events are included, so the number can go straight to RemoveFirstEvents to drop
    // exactly what this body covered.
    if (eventsOut != nullptr)
        *eventsOut = taken;
    if (flaggedOut != nullptr)
        *flaggedOut = flagged;
    return body;
}

core::string SessionContainer::BuildLinesBody(size_t count, const core::string& commonKey, size_t* eventsOut,
                                              size_t* flaggedOut) const
{
    // The header line adds six bytes around key and header, so this allowance lets the reserve
    // cover the whole body.
    constexpr size_t kPunctuation = 8;
    core::string body;
    body.reserve(commonKey.size() + m_SessionHeader.size() + EventTextSize(count) + kPunctuation);
    // Without a session header the body starts directly with the first event's line.
    if (!m_SessionHeader.empty())
    {
        body += "{\"";
        body += commonKey;
        body += "\":";
        body += m_SessionHeader;
        body += "}\n";
    }
    const size_t taken = count < m_Events.size() ? count : m_Events.size();
    size_t flagged = 0;
    for (size_t i = 0; i < taken; ++i)
    {
        const EventRecord* event = m_Events[i];
        if ((event->GetFlags() & kEventFlagSendNow) != 0)
            ++flagged;
        if (event->GetJson().empty())
            continue;
        body += event->GetJson();
        body += '\n';
    }
    if (eventsOut != nullptr)
        *eventsOut = taken;
    if (flaggedOut != nullptr)
        *flaggedOut = flagged;
    return body;
}

// Reports the outcome of the latest DeleteFolder as a single error event in the same shape as
// BuildObjectBody. Call it before Clear, which empties the folder name and header used here
// although the diagnostics survive.
core::string SessionContainer::BuildDeleteFailedBody(const core::string& headerKey, const core::string& eventsKey) const
{
    const DeleteDiagnostics& d = m_DeleteDiagnostics;
    // The flags go out as the numbers 1 and 0, not as JSON booleans.
    const auto bit = [](bool value) { return value ? "1" : "0"; };
    core::string body = "{";
    if (!m_SessionHeader.empty())
        body += "\"" + headerKey + "\":" + m_SessionHeader + ",";
    body += "\"" + eventsKey + "\":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"" + m_ArchivePath +
            "\",\"folder\":\"" + m_FolderName + "\",\"files\":[{\"name\":\"e\",\"result\":" + bit(d.eventsDeleted) +
            ",\"locked\":" + bit(d.eventsLocked) + "},{\"name\":\"s\",\"result\":" + bit(d.headerDeleted) +
            ",\"locked\":" + bit(d.headerLocked) + "}]}}]}";
    return body;
}
} // namespace TavixEngine::CloudWebService

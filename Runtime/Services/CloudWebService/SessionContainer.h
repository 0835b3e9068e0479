#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"

namespace TavixEngine::CloudWebService
{
class DataProducer;

// Flag bits of a queued event; the other bits travel along unchanged.
constexpr uint32_t kEventFlagSendNow = 1u << 0;
constexpr uint32_t kEventFlagSaveNow = 1u << 1;

// Kinds of a queued event.
constexpr int32_t kEventKindConfigured = 0;
constexpr int32_t kEventKindLines = 2;
constexpr int32_t kEventKindRaw = 3;

// One queued event. Created with one reference; the last Release frees it.
class EventRecord
{
public:
    static EventRecord* Create(const core::string& json, uint32_t flags, int32_t kind);

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    const core::string& GetJson() const { return m_Json; }
    void SetJson(core::string json) { m_Json = std::move(json); }
    const core::string& GetUrl() const { return m_Url; }
    void SetUrl(const core::string& url) { m_Url = url; }
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    DataProducer* GetProducer() const { return m_Producer; }
    void SetProducer(DataProducer* producer) { m_Producer = producer; }
    int32_t GetKind() const { return m_Kind; }
    void SetKind(int32_t kind) { m_Kind = kind; }
    int32_t GetReferenceCount() const { return m_References.load(std::memory_order_relaxed); }

    EventRecord() = default;
    EventRecord(const EventRecord&) = delete;
    EventRecord& operator=(const EventRecord&) = delete;

private:
    core::string m_Json;
    core::string m_Url;
    uint32_t m_Flags = 0;
    DataProducer* m_Producer = nullptr;
    int32_t m_Kind = kEventKindConfigured;
    std::atomic<int32_t> m_References{1};
};

// What the events and header files of a folder that would not go away looked like.
struct DeleteDiagnostics
{
    bool folderLocked = false;
    bool eventsDeleted = false;
    bool eventsLocked = false;
    bool headerDeleted = false;
    bool headerLocked = false;
};

// The events of one batch with the session header in front of them, mirrored into a folder of the
// service's archive. Used by one thread at a time (the service's scheduler worker): no locks.
class SessionContainer
{
public:
    static constexpr uint64_t kIdTimeFactor = 100000;

    SessionContainer() = default;
    ~SessionContainer();
    SessionContainer(const SessionContainer&) = delete;
    SessionContainer& operator=(const SessionContainer&) = delete;

    bool AddEvent(EventRecord* event);
    void RemoveFirstEvents(size_t count);
    void Clear();

    bool Save();
    // buffer: the chunk the events file is read through.
    bool Load(const core::string& folderName, char* buffer, size_t bufferSize);
    bool DeleteFolder(const core::string& folderName);
    void MarkSent(const core::string& folderName);
    bool IsMarkedSent(const core::string& folderName) const;

    // count: the events taken from the front. eventsOut and flaggedOut (may be null) receive how
    // many events went in and how many of those ask to be sent now.
    core::string BuildObjectBody(size_t count, const core::string& headerKey, const core::string& eventsKey, size_t* eventsOut,
                                 size_t* flaggedOut) const;
    core::string BuildLinesBody(size_t count, const core::string& commonKey, size_t* eventsOut, size_t* flaggedOut) const;
    core::string BuildDeleteFailedBody(const core::string& headerKey, const core::string& eventsKey) const;

    // The folder name a header and data block id give ("%llu.%08x").
    static core::string FolderNameFor(uint64_t dataBlockId, const core::string& header);
    // The leading decimal digits of a folder name; false when it starts with none.
    static bool ParseDataBlockId(const core::string& folderName, uint64_t& id);
    // The process-wide counter of new data blocks (tests set it to watch the wrap).
    static void SetBlockCounter(uint16_t value);

    // Removes a folder with its contents; tests replace it to watch deletions fail.
    using RemoveFolderFunction = bool (*)(const core::string& path);
    static void SetRemoveFolderFunction(RemoveFolderFunction function);

    const core::string& GetArchivePath() const { return m_ArchivePath; }
    void SetArchivePath(const core::string& path) { m_ArchivePath = path; }
    const core::string& GetFolderName() const { return m_FolderName; }
    core::string GetFolderPath(const core::string& folderName) const;
    DataProducer* GetProducer() const { return m_Producer; }
    void SetProducer(DataProducer* producer) { m_Producer = producer; }
    const core::string& GetGroupMarker() const { return m_GroupMarker; }
    void SetGroupMarker(const core::string& marker) { m_GroupMarker = marker; }
    const core::string& GetSessionHeader() const { return m_SessionHeader; }
    void SetSessionHeader(const core::string& header) { m_SessionHeader = header; }
    const std::vector<EventRecord*>& GetEvents() const { return m_Events; }
    size_t GetEventCount() const { return m_Events.size(); }
    size_t GetFlaggedCount() const { return m_FlaggedCount; }

    bool IsInUse() const { return m_InUse; }
    void SetInUse(bool value) { m_InUse = value; }
    bool IsDirty() const { return m_Dirty; }
    bool IsHeld() const { return m_Held; }
    void SetHeld(bool value) { m_Held = value; }
    bool IsTimerArmed() const { return m_TimerArmed; }
    void SetTimerArmed(bool value) { m_TimerArmed = value; }
    bool IsTimerFired() const { return m_TimerFired; }
    void SetTimerFired(bool value) { m_TimerFired = value; }

    uint64_t GetDataBlockId() const { return m_DataBlockId; }
    uint16_t GetSlotIndex() const { return m_SlotIndex; }
    void SetSlotIndex(uint16_t index) { m_SlotIndex = index; }
    uint32_t GetCreationTime() const { return m_CreationTime; }
    uint16_t GetCounter() const { return m_Counter; }
    const DeleteDiagnostics& GetDeleteDiagnostics() const { return m_DeleteDiagnostics; }

private:
    void AssignDataBlockId();
    void ReleaseEvents();
    bool ReadEvents(const core::string& path, char* buffer, size_t bufferSize);
    void AddLoadedLine(const char* line, size_t length);
    // The bytes of the first count events' texts with one separator each.
    size_t EventTextSize(size_t count) const;
    void RecordFileDiagnostics(const core::string& folder, const char* name, bool& deleted, bool& locked);

    core::string m_ArchivePath;
    core::string m_FolderName;
    DataProducer* m_Producer = nullptr;
    core::string m_GroupMarker;
    core::string m_SessionHeader;
    std::vector<EventRecord*> m_Events;
    size_t m_FlaggedCount = 0;
    bool m_InUse = false;
    bool m_Dirty = false;
    bool m_Held = false;
    bool m_TimerArmed = false;
    bool m_TimerFired = false;
    uint64_t m_DataBlockId = 0;
    uint16_t m_SlotIndex = 0;
    uint32_t m_CreationTime = 0;
    uint16_t m_Counter = 0;
    DeleteDiagnostics m_DeleteDiagnostics;
};
} // namespace TavixEngine::CloudWebService

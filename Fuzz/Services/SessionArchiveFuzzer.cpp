// Arbitrary archived session files through the cloud service's loader. The input is split in three
// by its first four bytes (two little-endian 16-bit lengths): the events file "e", the header file
// "s" and, with the rest, the marker file "g". The folder is loaded, saved again, read back and its
// bodies built. Nothing may crash or hang, and no loaded event may hold a line feed (half lines).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/Services/CloudWebService/SessionContainer.h"

using namespace TavixEngine::CloudWebService;

namespace
{
constexpr size_t kReadBuffer = 2048;
constexpr const char* kFolderName = "1800000000.00000000";
constexpr size_t kLengthBytes = 4;

std::string g_Archive;
char g_Buffer[kReadBuffer];

void WritePart(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = g_Archive + "/" + kFolderName + "/" + name;
    WriteBytesToFile(data, size, core::string(path.c_str()));
}

void CheckWholeLines(const SessionContainer& container)
{
    for (const EventRecord* event : container.GetEvents())
        if (event->GetJson().find('\n') != core::string::npos)
            std::abort();
}

void WriteSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        std::string events, header, marker;
    } seeds[] = {
        {"plain", "{\"a\":1}\n(3){}\n(12\n", "{\"s\":1}", ""},
        {"raw", "(1){\"r\":1}\n{\"cut", "{}", "3|http://example.invalid/raw"},
        {"long", std::string(3000, 'x') + "\n{}\n", "", "2"},
    };
    for (const auto& seed : seeds)
    {
        std::string input;
        const uint16_t lengths[] = {static_cast<uint16_t>(seed.events.size()), static_cast<uint16_t>(seed.header.size())};
        input.append(reinterpret_cast<const char*>(lengths), sizeof(lengths));
        input += seed.events + seed.header + seed.marker;
        WriteFuzzSeed(folder, seed.name, input.data(), input.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    g_Archive = std::string(FuzzTempFolder()) + "/cloud-archive-" + std::to_string(getpid());
    CreateDirectoryWithParents(core::string((g_Archive + "/" + kFolderName).c_str()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kLengthBytes)
        return 0;
    size_t eventsLength = static_cast<size_t>(data[0] | (data[1] << 8));
    size_t headerLength = static_cast<size_t>(data[2] | (data[3] << 8));
    const uint8_t* rest = data + kLengthBytes;
    size_t left = size - kLengthBytes;
    eventsLength = eventsLength < left ? eventsLength : left;
    left -= eventsLength;
    headerLength = headerLength < left ? headerLength : left;
    left -= headerLength;
    CreateDirectoryWithParents(core::string((g_Archive + "/" + kFolderName).c_str()));
    WritePart("e", rest, eventsLength);
    WritePart("s", rest + eventsLength, headerLength);
    WritePart("g", rest + eventsLength + headerLength, left);

    SessionContainer container;
    container.SetArchivePath(core::string(g_Archive.c_str()));
    if (!container.Load(kFolderName, g_Buffer, sizeof(g_Buffer)))
        return 0;
    CheckWholeLines(container);
    size_t events = 0, flagged = 0;
    container.BuildObjectBody(container.GetEventCount(), "header", "events", &events, &flagged);
    if (events != container.GetEventCount() || flagged > events)
        std::abort();
    container.BuildLinesBody(container.GetEventCount(), "common", &events, &flagged);
    const size_t saved = container.GetEventCount();
    container.Save();

    SessionContainer reloaded;
    reloaded.SetArchivePath(core::string(g_Archive.c_str()));
    if (reloaded.Load(kFolderName, g_Buffer, sizeof(g_Buffer)))
    {
        CheckWholeLines(reloaded);
        // Empty events are written as empty lines and skipped when read: never more come back.
        if (reloaded.GetEventCount() > saved)
            std::abort();
    }
    return 0;
}

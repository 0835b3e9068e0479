/*
 * Reads and writes the common frame of the kit's data files, driven by a table that gives each
 * kind its version, header size and section rules. A read checks the magic, the version and the
 * header in that order, then loads or steps over each section. Loaded sections are separate kit
 * allocations held by the FramedData, so it must go to ReleaseFramed once a read succeeds.
 */
#include "Platform/GIKit/GIKitFraming.h"

#include <cstring>

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace GIKit
{
// Section bits go by position in the file, not by tag. With mask 4 the radiosity core loads its
// first section (always read) and its second (0x4), and steps over its third (0x1).
const FramedKind kInputWorkspaceKind = {"input workspace", 16, 16, 4, {kAlwaysRead, 0x2, 0x8, 0x10}, true};
const FramedKind kClusterAlbedoKind = {"cluster albedo", 12, 16, 2, {kAlwaysRead, kAlwaysRead}, false};
const FramedKind kRadSystemCoreKind = {"radiosity core", 37, 48, 3, {kAlwaysRead, 0x4, 0x1}, true};
const FramedKind kRadProbeSetCoreKind = {"probe set core", 30, 128, 5, {0x1, 0x8, 0x2, 0x4, 0x10}, true};

namespace
{
void LogCorrupt(const FramedKind& kind)
{
    ErrorString(Format("GIKit: corrupt data in the %s stream.", kind.name));
}
} // namespace

bool ReadFramed(IGeoStream& stream, const FramedKind& kind, uint32_t mask, FramedData& data)
{
    // Old section pointers are overwritten, not freed, so data must not still own buffers on
    // entry.
    data = FramedData();
    uint32_t magic = 0;
    if (!ReadValue(stream, magic) || magic != kFileMagic)
    {
        ErrorString(Format("GIKit: the %s stream does not start with the kit's magic number (0x%08x).", kind.name, magic));
        return false;
    }
    if (!ReadValue(stream, data.version) || data.version != kind.version)
        return false;
    if (!stream.ReadAll(data.header, kind.headerSize))
    {
        LogCorrupt(kind);
        return false;
    }
    for (uint32_t i = 0; i < kind.sectionCount; ++i)
    {
        Section& section = data.sections[i];
        // The length is checked against the stream before it is used to allocate or seek.
        if (!ReadValue(stream, section.tag) || !ReadValue(stream, section.flags) || !ReadValue(stream, section.length) ||
            !FitsInStream(stream, section.length, 1))
        {
            LogCorrupt(kind);
            ReleaseFramed(data);
            return false;
        }
        const bool wanted = kind.sectionBits[i] == kAlwaysRead || (mask & kind.sectionBits[i]) != 0;
        if (!wanted || section.length == 0)
        {
            // A skipped section keeps its length but has null data, so users must test data and
            // not length.
            stream.Seek(stream.Tell() + section.length);
            continue;
        }
        section.data = static_cast<uint8_t*>(KitAllocate(section.length, kKitAlignment, "GIKit section"));
        if (section.data == nullptr || !stream.ReadAll(section.data, section.length))
        {
            LogCorrupt(kind);
            ReleaseFramed(data);
            return false;
        }
    }
    // Cluster albedo data turns this last check off; short reads in the loop above still refuse
    // it.
    if (kind.checkStreamAtEnd && !stream.IsOk())
    {
        LogCorrupt(kind);
        ReleaseFramed(data);
        return false;
    }
    return true;
}

void ReleaseFramed(FramedData& data)
{
    for (Section& section : data.sections)
    {
        KitFree(section.data);
        // Clearing the pointer makes a second release harmless.
        section.data = nullptr;
    }
}

bool WriteFramed(IGeoStream& stream, const FramedKind& kind, const std::vector<uint8_t>& header,
                 const std::vector<SectionSource>& sections)
{
    // Zeros here pad a header shorter than the kind's size.
    uint8_t fixed[kMaxHeaderSize] = {};
    if (!header.empty())
        std::memcpy(fixed, header.data(), header.size() < kind.headerSize ? header.size() : kind.headerSize);
    bool ok = WriteValue(stream, kFileMagic) && WriteValue(stream, kind.version) &&
              stream.Write(fixed, 1, kind.headerSize) == kind.headerSize;
    // Sections must come in the order of the kind's bits, as the reader matches them by position.
    // After a failed write, ok keeps the rest from being written.
    for (const SectionSource& section : sections)
    {
        const uint32_t length = static_cast<uint32_t>(section.bytes.size());
        ok = ok && WriteValue(stream, section.tag) && WriteValue(stream, section.flags) && WriteValue(stream, length) &&
             (length == 0 || stream.Write(section.bytes.data(), 1, length) == length);
    }
    return ok;
}
} // namespace GIKit

#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/GIKit/GIKitStream.h"

// The frame shared by the four core files: magic, version, a fixed header the kit keeps as it is,
// then sections of two 16-bit words, a 32-bit length and the data. Which sections a read keeps is
// chosen by a mask; the others are stepped over.
namespace GIKit
{
constexpr uint32_t kFileMagic = 0xAD105174u;
constexpr uint32_t kMaxSections = 5;
constexpr uint32_t kMaxHeaderSize = 128;
// A section bit of 0: read whatever the mask says.
constexpr uint32_t kAlwaysRead = 0;
constexpr uint32_t kAllSections = 0xFFFFFFFFu;

struct FramedKind
{
    const char* name;
    uint32_t version;
    uint32_t headerSize;
    uint32_t sectionCount;
    uint32_t sectionBits[kMaxSections];
    // Whether a stream that went bad during the read refuses the object.
    bool checkStreamAtEnd;
};

extern const FramedKind kInputWorkspaceKind;
extern const FramedKind kClusterAlbedoKind;
extern const FramedKind kRadSystemCoreKind;
extern const FramedKind kRadProbeSetCoreKind;

struct Section
{
    uint16_t tag = 0;
    uint16_t flags = 0;
    uint32_t length = 0;
    // Kit memory aligned to 16 bytes; null when the section was skipped or is empty.
    uint8_t* data = nullptr;
};

struct FramedData
{
    uint32_t version = 0;
    uint8_t header[kMaxHeaderSize] = {};
    Section sections[kMaxSections];
};

// Reads the frame into data. A wrong magic is logged in the kit's words; a wrong version is
// refused silently; a length past the end of the stream, or a stream that went bad, is logged as
// corrupt. On failure every section buffer is freed.
bool ReadFramed(IGeoStream& stream, const FramedKind& kind, uint32_t mask, FramedData& data);
void ReleaseFramed(FramedData& data);

// One section to write: its two words and its bytes.
struct SectionSource
{
    uint16_t tag = 0;
    uint16_t flags = 0;
    std::vector<uint8_t> bytes;
};

// Writes magic, version, the header (padded or cut to the kind's size) and the sections.
bool WriteFramed(IGeoStream& stream, const FramedKind& kind, const std::vector<uint8_t>& header,
                 const std::vector<SectionSource>& sections);

// Appends the bytes of an array of plain records.
template <class T>
void AppendBytes(std::vector<uint8_t>& bytes, const T* values, size_t count)
{
    const size_t size = sizeof(T) * count;
    if (size == 0)
        return;
    const size_t at = bytes.size();
    bytes.resize(at + size);
    std::memcpy(bytes.data() + at, values, size);
}

template <class T>
void AppendValue(std::vector<uint8_t>& bytes, const T& value)
{
    AppendBytes(bytes, &value, 1);
}
} // namespace GIKit

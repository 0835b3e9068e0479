/*
 * Reads and writes the bank container: a fixed header, a table of entries and the payload bytes
 * they point to. ReadBank takes the header first, works out from it where the table ends, and
 * passes each entry through EntryIsValid before keeping it, so a successful read yields entries
 * whose payload range lies inside the source. WriteBank lays down the same fields in the same
 * order through Put32 and Put64, the mirror images of Get32 and Get64, so a change of layout has
 * to be made on both sides.
 */
#include "Platform/Audio/AudioKitBank.h"

#include <cstring>

namespace AudioKit
{
namespace
{
uint32_t Get32(const uint8_t* p)
{
    // Built from single bytes, so neither the host's byte order nor the alignment of p matters.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p)
{
    return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t value)
{
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
}

bool EntryIsValid(const BankEntry& entry, uint64_t tableEnd, uint64_t bankSize)
{
    if (entry.codec != kCodecPCM && entry.codec != kCodecVorbis && entry.codec != kCodecMPEG)
        return false;
    if (!LayoutIsValid(entry.channels, entry.rate))
        return false;
    // offset + size <= bankSize, written so that it cannot overflow.
    if (entry.offset < tableEnd || entry.offset > bankSize || entry.size > bankSize - entry.offset)
        return false;
    if (entry.codec == kCodecPCM)
    {
        // A frameBytes of 0 (a format PCMFormatBytes does not know) must be caught before the
        // modulo and the division. For 16-bit stereo a frame is 4 bytes, so a payload of 4000
        // bytes has to claim 1000 frames, or 0 for unknown.
        const uint64_t frameBytes = PCMFormatBytes(entry.format) * static_cast<uint64_t>(entry.channels);
        if (frameBytes == 0 || entry.size % frameBytes != 0 || (entry.frames != 0 && entry.frames != entry.size / frameBytes))
            return false;
    }
    // loopEnd is inclusive: with 1000 frames the highest value accepted is 999. With a frame count
    // of 0 there is no length to compare it with.
    if (entry.loopStart > entry.loopEnd || (entry.frames != 0 && entry.loopEnd >= entry.frames))
        return false;
    return true;
}
} // namespace

int ReadBank(ByteSource* source, BankEntries* entries)
{
    entries->clear();
    uint8_t header[kBankHeaderSize];
    size_t got = 0;
    if (source->ReadAt(0, header, sizeof(header), &got) != kOK || got != sizeof(header) || std::memcmp(header, "TVXB", 4) != 0)
        return kErrFormat;
    const uint32_t version = Get32(header + 4);
    const uint32_t count = Get32(header + 8);
    const uint32_t entrySize = Get32(header + 12);
    const uint64_t bankSize = source->Size();
    if (version != kBankVersion || entrySize != kBankEntrySize || count == 0 || count > kMaxBankSubSounds)
        return kErrFileBad;
    // count is bounded by now, which also keeps the reserve below modest whatever number the
    // header holds. Three entries end at 16 + 3 * 48 = 160.
    const uint64_t tableEnd = kBankHeaderSize + static_cast<uint64_t>(count) * kBankEntrySize;
    if (tableEnd > bankSize)
        return kErrFileBad;
    entries->reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t raw[kBankEntrySize];
        if (source->ReadAt(kBankHeaderSize + static_cast<uint64_t>(i) * kBankEntrySize, raw, sizeof(raw), &got) != kOK ||
            got != sizeof(raw))
            return kErrFileBad;
        BankEntry entry;
        entry.codec = static_cast<int>(Get32(raw));
        entry.channels = static_cast<int>(Get32(raw + 4));
        entry.rate = static_cast<int>(Get32(raw + 8));
        entry.format = static_cast<int>(Get32(raw + 12));
        entry.frames = Get64(raw + 16);
        entry.loopStart = Get32(raw + 24);
        entry.loopEnd = Get32(raw + 28);
        entry.offset = Get64(raw + 32);
        entry.size = Get64(raw + 40);
        if (!EntryIsValid(entry, tableEnd, bankSize))
        {
            entries->clear();
            return kErrFileBad;
        }
        entries->push_back(entry);
    }
    return kOK;
}

std::vector<uint8_t> WriteBank(std::vector<BankPayload>& payloads)
{
    std::vector<uint8_t> out(4);
    std::memcpy(out.data(), "TVXB", 4);
    Put32(out, kBankVersion);
    Put32(out, static_cast<uint32_t>(payloads.size()));
    Put32(out, kBankEntrySize);
    // The first payload starts right behind the table: with two entries at 16 + 2 * 48 = 112, and
    // if it holds 100 bytes the second starts at 212.
    uint64_t offset = kBankHeaderSize + payloads.size() * static_cast<uint64_t>(kBankEntrySize);
    for (BankPayload& payload : payloads)
    {
        BankEntry& entry = payload.entry;
        entry.offset = offset;
        entry.size = payload.bytes.size();
        offset += entry.size;
        Put32(out, static_cast<uint32_t>(entry.codec));
        Put32(out, static_cast<uint32_t>(entry.channels));
        Put32(out, static_cast<uint32_t>(entry.rate));
        Put32(out, static_cast<uint32_t>(entry.format));
        Put64(out, entry.frames);
        Put32(out, entry.loopStart);
        Put32(out, entry.loopEnd);
        Put64(out, entry.offset);
        Put64(out, entry.size);
    }
    // Same order as the table loop, because the offsets were handed out in that order and without
    // gaps.
    for (const BankPayload& payload : payloads)
        out.insert(out.end(), payload.bytes.begin(), payload.bytes.end());
    return out;
}
} // namespace AudioKit

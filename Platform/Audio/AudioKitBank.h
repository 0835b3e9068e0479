#pragma once

#include <cstdint>
#include <vector>

#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitMemory.h"

// Our clip container (sound type 8): a header, a table of sub-sounds and their payloads. All numbers
// little-endian; offsets are from the start of the bank. Every offset and size is checked against the
// bank before anything is read from it.
//
//   0  "TVXB"            magic
//   4  u32 version       kBankVersion
//   8  u32 count         sub-sounds (at most kMaxBankSubSounds)
//  12  u32 entry size    kBankEntrySize
//  16  entries           count x { u32 codec, u32 channels, u32 rate, u32 PCM format, u64 frames,
//                                  u32 loop start, u32 loop end, u64 payload offset, u64 payload size }
//      payloads          after the table, each inside the bank
namespace AudioKit
{
constexpr uint32_t kBankVersion = 1;
constexpr uint32_t kBankHeaderSize = 16;
constexpr uint32_t kBankEntrySize = 48;
constexpr uint32_t kMaxBankSubSounds = 4096;

struct BankEntry
{
    int codec = kCodecPCM;  // Codec
    int channels = 0;
    int rate = 0;
    int format = kPCMFormat16; // samples of kCodecPCM payloads
    uint64_t frames = 0;       // 0 when the writer could not tell (the decoder then says)
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;      // inclusive; 0 with loopStart 0: the whole sound
    uint64_t offset = 0;
    uint64_t size = 0;
};
using BankEntries = std::vector<BankEntry, KitAllocator<BankEntry>>;

// kErrFormat when the source is not a bank; kErrFileBad when the bank is corrupt or its table or a
// payload lies beyond the source.
int ReadBank(ByteSource* source, BankEntries* entries);

// A bank of the given sub-sounds (their offsets and sizes are filled in here).
struct BankPayload
{
    BankEntry entry;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> WriteBank(std::vector<BankPayload>& payloads);
} // namespace AudioKit

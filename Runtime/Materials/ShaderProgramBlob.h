#pragma once

// The program blob: the decompressed platform chunk of a shader. A header of N entries
// (u32 N, then per entry u32 offset and u32 length from the blob's start) and the entries, each one
// binary program: magic, program type, keyword names, compiled code, vertex channel bindings,
// parameter groups (group 0 outside any constant buffer, then one per constant buffer) and
// resources. All integers are 32-bit little-endian; strings are a u32 byte count and the bytes,
// zero-padded to 4.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Materials/SerializedShader.h"

constexpr uint32_t kBinaryProgramMagic = 0x0C044BEA;

// Resource kinds of a binary program entry.
enum BinaryProgramResourceKind : uint32_t
{
    kBinaryProgramTexture = 0,
    kBinaryProgramConstantBufferBinding = 1,
    kBinaryProgramBuffer = 2,
    kBinaryProgramUAV = 3,
};

// A read-only view of a program blob that checks the header and every entry against the blob's size.
// The bytes must outlive the view.
class ProgramBlobView
{
public:
    ProgramBlobView(const uint8_t* data, size_t size);
    explicit ProgramBlobView(const dynamic_array<uint8_t>& blob) : ProgramBlobView(blob.data(), blob.size()) {}

    // False for an empty blob and for one whose header does not fit it.
    bool IsValid() const { return m_Count != 0; }
    // Entries of a valid header; 0 otherwise.
    uint32_t GetEntryCount() const { return m_Count; }
    // The entry's bytes; false when the index is past the header or the entry leaves the blob.
    bool GetEntry(uint32_t index, const uint8_t*& begin, const uint8_t*& end) const;

private:
    const uint8_t* m_Data;
    size_t m_Size;
    uint32_t m_Count = 0;
};

// The entry's program type when it starts with the magic and holds at least 8 bytes, else 0.
uint32_t GetBinaryProgramType(const uint8_t* begin, const uint8_t* end);
// A sub-program from one entry (its code in m_Code, its keywords interned into m_KeywordSet), or null
// when the entry is invalid or cut short. Never reads outside [begin, end).
std::unique_ptr<SerializedSubProgram> ParseBinaryProgramEntry(const uint8_t* begin, const uint8_t* end);

// Appends one entry for the sub-program: its type, keyword set, m_Code, channels and parameters.
void WriteBinaryProgramEntry(const SerializedSubProgram& program, dynamic_array<uint8_t>& out);
// A whole blob from entries written by WriteBinaryProgramEntry, in index order.
void WriteProgramBlob(const dynamic_array<uint8_t>* entries, size_t entryCount, dynamic_array<uint8_t>& out);

#pragma once

#include <cstdint>

class GpuProgram;
class GpuProgramParamLayout;
namespace ShadeForm
{
class SubProgram;
}

// The payloads of programs, their parameters and property sheets (Client/Programs.cpp writes them,
// Worker/Programs.cpp plays them).

// A property sheet in its stream form.
struct CmdApplyShaderProperties
{
    uint64_t size = 0;
    const void* bytes = nullptr;
    uint64_t LargestInlineItem() const { return size; }
    template <class S>
    void Transfer(S& s)
    {
        s.U64(size);
        s.Bytes(bytes, static_cast<uint32_t>(size));
    }
};

// The stage programs and layouts; each present stage's block follows as its size and bytes.
struct CmdSetShaders
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        GpuProgram* programs[6];
        const GpuProgramParamLayout* layouts[6];
    } record{};
    static_assert(sizeof(Record) == 96);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

struct CmdSubProgram
{
    ShadeForm::SubProgram* subProgram = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(subProgram); }
};

struct CmdGpuProgram
{
    GpuProgram* program = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(program); }
};

// The record, then the bytes when it has data.
struct CmdUpdateConstantBuffer
{
    struct Record
    {
        int32_t id;
        uint32_t unwritten0;
        uint64_t size;
        uint8_t hasData;
        uint8_t unwritten1[7];
    } record{};
    const void* data = nullptr;
    static_assert(sizeof(Record) == 24);
    uint64_t LargestInlineItem() const { return record.hasData ? record.size : 0; }
    template <class S>
    void Transfer(S& s)
    {
        s.Record8(record);
        if (record.hasData)
            s.Bytes(data, static_cast<uint32_t>(record.size));
    }
};

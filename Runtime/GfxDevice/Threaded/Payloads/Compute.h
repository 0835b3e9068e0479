#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Threaded/ThreadedRecords.h"

// The payloads of compute buffers, programs, constant buffers, bindings, dispatches and random-write
// targets (Client/Compute.cpp writes them, Worker/Compute.cpp plays them).

// The data follows in the streamed form.
struct CmdComputeBufferData
{
    static constexpr bool kDataFollows = true;
    ComputeBufferID buffer = 0;
    uint64_t size = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(buffer);
        s.U64(size);
    }
};

struct CmdGetComputeBufferData
{
    ComputeBufferID buffer = 0;
    uint64_t size = 0;
    void* destination = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(buffer);
        s.U64(size);
        s.Ptr(destination);
    }
};

struct CmdComputeBufferCounter
{
    ComputeBufferID buffer = 0;
    uint32_t value = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(buffer);
        s.U32(value);
    }
};

struct CmdCopyComputeBufferCount
{
    ComputeBufferID source = 0;
    ComputeBufferID destination = 0;
    uint32_t offset = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(source);
        s.U32(destination);
        s.U32(offset);
    }
};

struct CmdCreateComputeBuffer
{
    ComputeBufferID buffer = 0;
    uint64_t count = 0;
    uint64_t stride = 0;
    uint32_t flags = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(buffer);
        s.U64(count);
        s.U64(stride);
        s.U32(flags);
    }
};

struct CmdComputeBuffer
{
    ComputeBufferID buffer = 0;
    template <class S>
    void Transfer(S& s) { s.U32(buffer); }
};

struct CmdRandomWriteTexture
{
    int32_t index = 0;
    TextureID texture = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.I32(index);
        s.U32(texture);
    }
};

struct CmdRandomWriteBuffer
{
    int32_t index = 0;
    ComputeBufferID buffer = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.I32(index);
        s.U32(buffer);
    }
};

// The new cell and the code size; the code follows in the streamed form.
struct CmdCreateComputeProgram
{
    static constexpr bool kDataFollows = true;
    ComputeProgramCell* cell = nullptr;
    uint64_t size = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(cell);
        s.U64(size);
    }
};

// DestroyComputeProgram, BindComputeProgram.
struct CmdComputeProgram
{
    ComputeProgramCell* cell = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(cell); }
};

struct CmdResolveComputeResources
{
    struct Record
    {
        ComputeProgramCell* cell;
        ComputeKernelResources* kernel;
        ComputeConstantBufferList* constantBuffers;
        ComputeUniformList* uniforms;
        uint8_t preserveLayout;
        uint8_t unwritten[7];
    } record{};
    static_assert(sizeof(Record) == 40);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// CreateComputeConstantBuffers, DestroyComputeConstantBuffers: the count, then each record as an
// item of its own.
struct CmdConstantBufferRecords
{
    uint32_t count = 0;
    ComputeConstantBufferRecord* records[kMaxComputeConstantBuffers] = {};
    template <class S>
    void Transfer(S& s)
    {
        s.U32(count);
        if (count > kMaxComputeConstantBuffers)
            count = 0; // never written so; a reader of a damaged stream stops here
        for (uint32_t i = 0; i < count; ++i)
            s.Ptr(records[i]);
    }
};

// Count and dirty mask, per buffer its record, bind index, size and offset, then the data size; the
// data follows in the streamed form.
struct CmdUpdateComputeConstantBuffers
{
    static constexpr bool kDataFollows = true;
    struct Entry
    {
        ComputeConstantBufferRecord* record = nullptr;
        int32_t bindIndex = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
    };
    uint32_t count = 0;
    uint32_t dirtyMask = 0;
    Entry entries[kMaxComputeConstantBuffers] = {};
    uint64_t dataSize = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(count);
        if (count > kMaxComputeConstantBuffers)
            count = 0;
        s.U32(dirtyMask);
        for (uint32_t i = 0; i < count; ++i)
        {
            s.Ptr(entries[i].record);
            s.I32(entries[i].bindIndex);
            s.U32(entries[i].size);
            s.U32(entries[i].offset);
        }
        s.U64(dataSize);
    }
};

// The bindings of a dispatch, one field per item. Textures (texture, unit, sampler kind); the
// sampler group stays empty (the device's samplers come with the textures); buffers (id, binding,
// counter binding); random writes (target, id, two unused words, counter binding). The counter
// bindings are 8-byte items at 4-byte alignment. The reader keeps the arrays in the payload's
// stores, which the bindings then name.
struct CmdUpdateComputeResources
{
    ComputeResourceBindings bindings;
    dynamic_array<ComputeTextureBinding> textureStore{MemoryLabel::GfxThread};
    dynamic_array<ComputeBufferBinding> bufferStore{MemoryLabel::GfxThread};
    dynamic_array<ComputeRandomWriteBinding> randomWriteStore{MemoryLabel::GfxThread};

    template <class S>
    void Transfer(S& s)
    {
        TransferGroup(s, bindings.textures, bindings.textureCount, textureStore, [&s](ComputeTextureBinding& b) {
            s.U32(b.texture);
            s.I32(b.unit);
            s.I32(b.samplerKind);
        });
        uint32_t samplerCount = 0;
        s.U32(samplerCount);
        for (uint32_t i = 0; i < samplerCount; ++i)
        {
            uint32_t unused = 0;
            s.U32(unused);
        }
        TransferGroup(s, bindings.buffers, bindings.bufferCount, bufferStore, [&s](ComputeBufferBinding& b) {
            uint64_t counter = static_cast<uint64_t>(b.counterBinding);
            s.U32(b.buffer);
            s.I32(b.binding);
            s.U64Packed(counter);
            b.counterBinding = static_cast<int64_t>(counter);
        });
        TransferGroup(s, bindings.randomWrites, bindings.randomWriteCount, randomWriteStore, [&s](ComputeRandomWriteBinding& b) {
            uint32_t unused0 = 0, unused1 = 0;
            uint64_t counter = static_cast<uint64_t>(b.counterBinding);
            s.I32(b.target);
            s.U32(b.id);
            s.U32(unused0);
            s.U32(unused1);
            s.U64Packed(counter);
            b.counterBinding = static_cast<int64_t>(counter);
        });
    }

private:
    // The count, then each element field by field: the writer from a copy of the caller's element,
    // the reader into its store.
    template <class S, class T, class Fields>
    static void TransferGroup(S& s, const T*& items, int& count, dynamic_array<T>& store, Fields fields)
    {
        uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0u;
        s.U32(n);
        if constexpr (S::kReading)
        {
            store.resize_uninitialized(n);
            items = store.data();
        }
        count = static_cast<int>(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            T element = S::kReading ? T{} : items[i];
            fields(element);
            if constexpr (S::kReading)
                store[i] = element;
        }
    }
};

// The cell, then the group counts.
struct CmdDispatchCompute
{
    ComputeProgramCell* cell = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(cell);
        s.I32(x);
        s.I32(y);
        s.I32(z);
    }
};

struct CmdDispatchComputeIndirect
{
    ComputeProgramCell* cell = nullptr;
    ComputeBufferID arguments = 0;
    uint32_t offset = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(cell);
        s.U32(arguments);
        s.U32(offset);
    }
};

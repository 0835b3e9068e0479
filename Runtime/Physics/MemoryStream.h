#pragma once

#include <cstdint>

#include "Runtime/Physics/Kit/KitMeshes.h"

// The byte stream cooked meshes pass through: cooking writes into it, the kit reads a mesh back. A
// stream made without a buffer owns what it allocates (16-byte aligned, file label); one that wraps a
// caller's bytes holds them all as written (length = capacity) without owning them, until a write
// outgrows them. Reads stop at the length written, never at the capacity. Main thread.
class MemoryStream : public PhysicsKit::OutputStream, public PhysicsKit::InputStream
{
public:
    // Growth of a write of at most this many bytes; a larger one grows by twice its count.
    static constexpr uint32_t kGrowStep = 4096;

    MemoryStream(uint8_t* buffer, uint32_t capacity);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // count bytes appended (0 when the buffer could not grow).
    uint32_t write(const void* data, uint32_t count) override;
    // At most count bytes from the read position, no further than the length written.
    uint32_t read(void* destination, uint32_t count) override;

    const uint8_t* GetBuffer() const { return m_Buffer; }
    uint32_t GetLength() const { return m_Length; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetReadPosition() const { return m_ReadPosition; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    bool m_OwnsBuffer;
    uint32_t m_ReadPosition = 0;
    uint32_t m_Length;
    uint32_t m_Capacity;
    uint8_t* m_Buffer;
};

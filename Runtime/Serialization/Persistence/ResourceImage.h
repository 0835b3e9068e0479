#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// A whole companion file of a serialized file, held in memory (label Resource, alignment 16) for
// the readers that take data from it. A file that could not be read completely is reported; the
// image then keeps its size and its buffer holds zeros.
class ResourceImage
{
public:
    explicit ResourceImage(const core::string& path);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null when the file is empty or missing.
    const uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};

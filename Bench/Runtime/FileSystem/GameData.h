/*
 * Builds a repeatable byte buffer of a requested size for benchmarks that need realistic, partly
 * compressible input. A small generator with a fixed seed drives it, so the same size gives the
 * same bytes on each run. The buffer is filled node by node, switching between structured records
 * and image-like bytes, and the length of each node is reported through the second parameter.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

// Game-like content: serialized object records (ids, transforms, names, references) alternating
// with image-like data (smooth gradients with noise, as textures have).
inline std::vector<uint8_t> MakeGameData(size_t totalSize, std::vector<size_t>* nodeSizes)
{
    std::vector<uint8_t> data;
    data.reserve(totalSize);
    uint32_t random = 12345;
    // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The order of calls is
    // part of the output: an added or removed call changes the bytes that follow.
    auto next = [&random] { return random = random * 1664525u + 1013904223u; };
    int node = 0;
    while (data.size() < totalSize)
    {
        const size_t start = data.size();
        // A node is 16384 to 540671 bytes long, but the last one is cut to what remains, so the
        // total is exact.
        const size_t size = std::min<size_t>(totalSize - start, 16384 + next() % (512u << 10));
        if (node++ % 2 == 0)
        {
            // Records: 64 bytes each.
            for (size_t i = 0; data.size() < start + size; ++i)
            {
                struct Record
                {
                    int32_t classId;
                    int32_t instanceId;
                    float position[3];
                    float rotation[4];
                    float scale[3];
                    int64_t fileId;
                    char name[12];
                } record{};
                record.classId = int32_t(1 + next() % 8) * 4;
                record.instanceId = int32_t(i * 2 + 2);
                for (float& v : record.position)
                    v = float(int(next() % 2000) - 1000) * 0.25f;
                record.rotation[3] = 1.0f;
                record.scale[0] = record.scale[1] = record.scale[2] = 1.0f;
                record.fileId = int64_t(next() % 64);
                // The modulo keeps the longest name at "Object999", ten bytes with its terminator,
                // which fits the twelve available.
                std::snprintf(record.name, sizeof(record.name), "Object%u", unsigned(i % 1000));
                const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
                // The last record of a node may be cut short so that the node ends exactly at
                // start + size.
                data.insert(data.end(), bytes, bytes + std::min(sizeof(record), start + size - data.size()));
            }
        }
        else
        {
            // RGBA pixels of a 512-wide image.
            for (size_t i = 0; data.size() < start + size; ++i)
            {
                const size_t pixel = i / 4;
                const float x = float(pixel % 512) / 512.0f;
                const float y = float(pixel / 512) / 512.0f;
                const int channel = int(i % 4);
                const float base = channel == 3 ? 255.0f : 127.0f + 120.0f * std::sin(6.0f * x + 3.0f * y + float(channel));
                data.push_back(uint8_t(int(base) + int(next() % 9) - 4));
            }
        }
        nodeSizes->push_back(data.size() - start);
    }
    return data;
}

/*
 * Reduces the differing argument lists of the five upload overrides to one Upload record, so a
 * test can check 2D, cube, volume and array textures through a single vector. Construction
 * registers the object through SetTextureDeviceBridge and destruction unregisters it, so textures
 * must do their work while it is in scope. Records are appended in call order and stay until the
 * test clears them.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Textures/Formats/TextureDeviceBridge.h"

// A device layer that records every upload, deletion and sampler call the textures make, with the
// pixels copied; installed for its lifetime. Capabilities are fields the test sets.
class RecordingTextureBridge : public TextureDeviceBridge
{
public:
    enum Shape
    {
        k2D,
        kCube,
        k3D,
        k2DArray,
        kCubeArray
    };
    struct Upload
    {
        Shape shape;
        uint32_t id;
        int width, height, depth; // depth: slices, cubes or volume depth
        int32_t format;
        int mipCount;
        size_t elementSize; // face or slice bytes (0 for 2D and 3D)
        uint32_t flags;
        int colorSpace;
        std::vector<uint8_t> pixels;
    };
    struct Params
    {
        uint32_t id;
        int dimension, filterMode, wrapMode;
    };

    RecordingTextureBridge() { SetTextureDeviceBridge(this); }
    ~RecordingTextureBridge() override { SetTextureDeviceBridge(nullptr); }
    // The registered pointer is this object's address, and a copy's destructor would unregister
    // the original.
    RecordingTextureBridge(const RecordingTextureBridge&) = delete;
    RecordingTextureBridge& operator=(const RecordingTextureBridge&) = delete;

    // Increments before returning, so the first ID is 701 and no ID is handed out twice, which
    // lets a recorded ID name one texture.
    uint32_t CreateTextureID() override { return ++m_NextID; }
    void FreeTextureID(uint32_t) override {}
    void SetTextureParams(uint32_t id, int dimension, int filterMode, int wrapMode, int, bool, int, float, int) override
    {
        // The unnamed arguments are dropped, so tests can check only these four values.
        params.push_back({id, dimension, filterMode, wrapMode});
    }
    const TextureSamplerCaps& GetSamplerCaps() const override { return m_Caps; }
    int GetMaxTextureSize() const override { return maxSize; }
    int GetMaxTextureArraySlices() const override { return maxSlices; }
    bool Has3DTextures() const override { return has3D; }
    bool Has2DArrayTextures() const override { return has2DArray; }
    bool HasCubeArrayTextures() const override { return hasCubeArray; }

    void UploadTexture2D(uint32_t id, int, const uint8_t* pixels, size_t bytes, int width, int height, int32_t format, int mipCount,
                         uint32_t flags, int, int colorSpace) override
    {
        uploads.push_back({k2D, id, width, height, 1, format, mipCount, 0, flags, colorSpace, Copy(pixels, bytes)});
    }
    void UploadTextureCube(uint32_t id, const uint8_t* pixels, size_t bytes, int faceSize, int width, int32_t format, int mipCount,
                           uint32_t flags, int colorSpace) override
    {
        // A cube has one edge length, stored as both width and height, and depth is its 6 faces:
        // width 32 is recorded as 32 x 32 x 6.
        uploads.push_back({kCube, id, width, width, 6, format, mipCount, static_cast<size_t>(faceSize), flags, colorSpace, Copy(pixels, bytes)});
    }
    void UploadTexture3D(uint32_t id, const uint8_t* pixels, size_t bytes, int width, int height, int depth, int32_t format, int mipCount,
                         uint32_t flags) override
    {
        // This override receives no colour space, so the record holds 0.
        uploads.push_back({k3D, id, width, height, depth, format, mipCount, 0, flags, 0, Copy(pixels, bytes)});
    }
    void UploadTexture2DArray(uint32_t id, const uint8_t* pixels, size_t sliceSize, int width, int height, int depth, int32_t format,
                              int mipCount, uint32_t flags, int colorSpace) override
    {
        // The size comes per slice here, so the total is computed: 3 slices of 64 bytes copy 192.
        uploads.push_back({k2DArray, id, width, height, depth, format, mipCount, sliceSize, flags, colorSpace, Copy(pixels, sliceSize * depth)});
    }
    void UploadTextureCubeArray(uint32_t id, const uint8_t* pixels, size_t faceSize, int width, int count, int32_t format, int mipCount,
                                uint32_t flags, int colorSpace) override
    {
        // The count is in cubes, hence the factor 6: 2 cubes with 64-byte faces copy 768 bytes,
        // and the caller's buffer must be that long.
        uploads.push_back({kCubeArray, id, width, width, count, format, mipCount, faceSize, flags, colorSpace, Copy(pixels, faceSize * count * 6)});
    }
    void DeleteTexture(uint32_t id) override { deleted.push_back(id); }

    int maxSize = 16384;
    int maxSlices = 2048;
    bool has3D = true;
    bool has2DArray = true;
    bool hasCubeArray = true;
    std::vector<Upload> uploads;
    std::vector<uint32_t> deleted;
    std::vector<Params> params;

private:
    // Copies because the caller's buffer need not outlive the upload. A null pointer gives an
    // empty vector whatever the byte count.
    static std::vector<uint8_t> Copy(const uint8_t* pixels, size_t bytes)
    {
        return pixels != nullptr ? std::vector<uint8_t>(pixels, pixels + bytes) : std::vector<uint8_t>();
    }

    TextureSamplerCaps m_Caps;
    uint32_t m_NextID = 700;
};

#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

// The device's immediate-mode state: the attributes the next ImmediateVertex takes, and the chunk of
// transient vertex storage the open begin writes into. Vertices are 88 bytes: position, normal, colour
// and four texture coordinates, the first members below in that order.
struct ImmediateModeState
{
    static constexpr int kTexCoordUnits = 4;
    static constexpr uint32_t kVertexStride = 88;
    static constexpr uint32_t kBlockVertices = 768; // a multiple of 2, 3 and 4: lists never straddle blocks
    static constexpr uint32_t kDefaultChannelMask = 0x7F;

    // Position and normal 0, colour opaque white, every texture coordinate 0.
    void ResetVertexAttributes()
    {
        position = Vector3f(0.0f, 0.0f, 0.0f);
        normal = Vector3f(0.0f, 0.0f, 0.0f);
        color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        for (Vector3f& texCoord : texCoords)
            texCoord = Vector3f(0.0f, 0.0f, 0.0f);
    }
    const uint8_t* CurrentVertex() const { return reinterpret_cast<const uint8_t*>(&position); }
    // The one-stream layout of the vertices above.
    static VertexChannelLayout MakeLayout();

    // The current vertex.
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    Vector3f texCoords[kTexCoordUnits] = {};

    // The open begin.
    uint32_t channelMask = kDefaultChannelMask;
    uint8_t* writePointer = nullptr; // null: no begin is open
    DynamicVBOChunkHandle chunk;
    uint8_t savedVertex[kVertexStride] = {}; // carried into the next block by strips
    GfxPrimitiveType topology = kPrimitiveTriangles;
    uint32_t vertexCount = 0;
};
static_assert(offsetof(ImmediateModeState, texCoords) + sizeof(Vector3f) * ImmediateModeState::kTexCoordUnits ==
                  ImmediateModeState::kVertexStride,
              "the current vertex is the 88-byte vertex layout");

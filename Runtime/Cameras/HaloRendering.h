#pragma once

// Drawing the lights' halos (the halo list) after a camera's scene: the visible halos go in chunks of
// 64 to the device's dynamic geometry jobs, which write one triangle strip of 21 vertices per halo
// (HaloGeometryJob), drawn with the halo material in view space.
#include <cstdint>

#include "Runtime/Cameras/HaloList.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct CameraCullOutput;
struct ShaderPassContext;

constexpr int kHaloChunkSize = 64;
constexpr int kHaloVertexCount = 21;

// One chunk of visible halos as the geometry job reads it (in TempJobAlloc memory).
struct HaloChunk
{
    Vector3f cameraPosition;
    bool stereo;      // the vertices in world space, facing cameraPosition
    bool linearSpace; // the colours converted from gamma to linear
    uint32_t count;
    HaloEntry halos[kHaloChunkSize];
};

// Writes the kHaloVertexCount vertices (position, packed colour, texture coordinate: 24 bytes each) of
// one halo of a chunk; the answer is the byte after them.
uint8_t* WriteHaloVertices(const HaloChunk& chunk, const HaloEntry& halo, uint8_t* out);
// The geometry job of one chunk (the job's reserved word is its chunk index in the header's data).
void HaloGeometryJob(void* job);

// Nothing for an empty list or a replacement render. Halos in front of the camera (view depth beyond
// their radius) on a layer of the current camera's culling mask are drawn.
void RenderHalos(const CameraCullOutput* cullResults, ShaderPassContext& passContext, const Matrix4x4f& worldToCamera);

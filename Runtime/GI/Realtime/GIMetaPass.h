#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Material;
struct GIRendererEntry;

// What DrawMetaPass draws: bit 1 albedo, bits 2 and 4 realtime and baked emission (materials that
// take part), bit 8 the vertex control's first lane.
enum GIMetaPassFlags : unsigned
{
    kMetaPassAlbedo = 1,
    kMetaPassRealtimeEmission = 2,
    kMetaPassBakedEmission = 4,
    kMetaPassVertexControl = 8,
};

enum GIMetaPassMode : int
{
    kMetaPassModeAlbedo = 0,
    kMetaPassModeEmission = 1,
};

// The last pass of the material's active sub-shader (its shader, else the default shader) whose
// light mode is the meta pass; -1 when there is none.
int FindMetaPassIndex(const Material* material);
bool IsRealtimeEmissive(const Material* material);
bool IsBakedEmissive(const Material* material);

// Draws every entry's mesh renderer with its materials' meta passes (the default material's where a
// material has none) into the device's current target, view and projection.
void DrawMetaPass(unsigned flags, const dynamic_array<GIRendererEntry>& entries, int mode);

// Interned at start-up; the two controls are interned on each draw.
void InitializeMetaPassPropertyNames();

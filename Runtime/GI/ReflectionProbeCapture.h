#pragma once

// One capture of a realtime reflection probe with the shared probe camera (a cube around the probe,
// a card in front of it, or the sky alone without a probe) and one filtering step of the captured
// cube into its blurred mip chain. Main thread.
#include <cstdint>

class ReflectionProbe;
struct ColorRGBAf;
class RenderTexture;

// A pair of textures a probe captures into, pooled by the manager under the key of the settings it
// was made for.
struct ReflectionProbeRenderData
{
    uint64_t key[2] = {0, 0};
    bool isFree = true;
    RenderTexture* captureTexture = nullptr;
    RenderTexture* filteredTexture = nullptr;
    bool ownsTextures = false;
};

// True while a capture is rendering (the sky then shows no sun colour).
bool IsRenderingReflectionProbe();

// A cube probe (or, with probe null, the sky alone) into captureTexture for the faces of faceMask;
// a card probe as one orthographic render; other types nothing.
void RenderReflectionProbe(ReflectionProbeRenderData& data, const ReflectionProbe* probe, int faceMask, bool occlusionCulling);
// The captured cube's blurred mip chain (through filteredTexture as scratch), when the capture has
// mips; a negative lastMip runs to the chain's end.
void FilterReflectionProbe(ReflectionProbeRenderData& data, int option, int faceMask, int firstMip, int lastMip, bool remapRoughness);
// The shared camera's background colour for a probe: each channel through 8 bits, alpha 1.
ColorRGBAf QuantizeProbeBackground(const ColorRGBAf& color);

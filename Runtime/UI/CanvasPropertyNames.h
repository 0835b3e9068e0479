#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"

namespace UI
{
// The shader properties every canvas draw sets per sub-batch, interned once at start-up in this order.
struct CanvasPropertyNames
{
    FastPropertyName mainTex;          // "_MainTex"
    FastPropertyName alphaTex;         // "_AlphaTex"
    FastPropertyName mainTexTexelSize; // "_MainTex_TexelSize"
    FastPropertyName textureSampleAdd; // "_TextureSampleAdd"
    FastPropertyName useClipRect;      // "_UseClipRect"
    FastPropertyName clipRect;         // "_ClipRect"
};

const CanvasPropertyNames& GetCanvasPropertyNames();
// The global float a UI shader compares depth with: always while overlays draw, less-or-equal while
// camera and world-space canvases are drawn by cameras.
FastPropertyName GetGUIZTestModeName();
constexpr float kGUIZTestModeOverlay = 8.0f;
constexpr float kGUIZTestModeCamera = 4.0f;
} // namespace UI

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Foundation/Curves/Gradient.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"

class ConvertingBinaryReader;

// What line and trail renderers share: width, colour and shape settings. Shared by reference count
// with the render jobs that build the geometry, so a renderer that changes it first makes its own
// copy (Unshare). Created with TAVIX_NEW under its owner's label; the last Release frees it.
class LineParameters : public ThreadSharedObject
{
public:
    static const char* GetTypeString() { return "LineParameters"; }

    // Reset values.
    explicit LineParameters(MemoryLabel label);

    // Multiplier 1, a constant width of 1, an opaque white gradient, every setting 0.
    void Reset();
    // This instance when its reference count is 1; otherwise a copy (count 1, same label) after
    // one reference to this one was released. Store the result back before writing to it.
    LineParameters* Unshare();

    // The type-tree read (fields missing from the data keep their values).
    void Transfer(ConvertingBinaryReader& transfer);

    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = 0;
    int32_t textureMode = 0;
};

// The raw "ColorRGBA" record of stored data: bytes r, g, b, a in that order in every file byte
// order (the converting reader swaps values; this swaps the packed colour back).
struct StoredColorRGBA
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    void Transfer(ConvertingBinaryReader& transfer);

    ColorRGBA32 color = ColorRGBA32::clear;
};

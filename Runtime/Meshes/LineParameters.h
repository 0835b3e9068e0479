#pragma once

#include <cstdint>

#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Foundation/Curves/Gradient.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"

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

    // The stored form (version 2) in every back-end; the type-tree read also upgrades version-1 data
    // (start and end widths and colours). Fields missing from the data keep their values.
    static constexpr int kVersion = 2;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The line renderer's consistency rule: a width multiplier that is not above 0 (or NaN) becomes
    // 0; corner and cap vertices are held within [0, 90]. Run on an unshared instance.
    void ApplyLineConsistency();

    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = 0;
    int32_t textureMode = 0;

private:
    void UpgradeVersion1(ConvertingBinaryReader& transfer);
};


#pragma once

// The base of the modules driven by three curves, and the steps their records share.

#include <utility>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ParticleSystemModule.h"

// A module driven by up to three curves (x, y, z) or, without separate axes, by x alone.
class ParticleAxisCurvesModule : public ParticleSystemModule
{
public:
    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes = false;
};


// What the records of these modules share.
void ResetSizeCurves(ParticleAxisCurvesModule& module);
void ResetRotationCurves(ParticleAxisCurvesModule& module);
void ResetVelocityScalars(ParticleAxisCurvesModule& module);
void KeepRangeOpen(Vector2f& range);
// Per axis (lo, hi) of the three curves, or of x alone without separate axes.
void AxisRanges(const ParticleAxisCurvesModule& module, std::pair<float, float> ranges[3]);

// Size stores x as "curve"; rotation stores z as "curve", after x and y.
template <class TransferFunction>
void TransferSizeCurves(TransferFunction& transfer, ParticleAxisCurvesModule& module)
{
    transfer.Transfer(module.x, "curve");
    transfer.Transfer(module.y, "y");
    transfer.Transfer(module.z, "z");
}

template <class TransferFunction>
void TransferAxisCurves(TransferFunction& transfer, ParticleAxisCurvesModule& module)
{
    transfer.Transfer(module.x, "x");
    transfer.Transfer(module.y, "y");
    transfer.Transfer(module.z, "z");
}

template <class TransferFunction>
void TransferRotationCurves(TransferFunction& transfer, ParticleAxisCurvesModule& module)
{
    transfer.Transfer(module.x, "x");
    transfer.Transfer(module.y, "y");
    transfer.Transfer(module.z, "curve");
}

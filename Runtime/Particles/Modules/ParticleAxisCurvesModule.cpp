#include "Runtime/Particles/Modules/ParticleAxisCurvesModule.h"

#include <algorithm>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/RotationModule.h"

// The records of the modules driven by three curves: size, rotation (each also by speed), velocity
// and force: defaults and stored forms.
void ResetSizeCurves(ParticleAxisCurvesModule& module)
{
    module.enabled = false;
    ResetToFlatCurve(module.x);
    ResetToFlatCurve(module.y);
    ResetToFlatCurve(module.z);
    module.separateAxes = false;
}

void ResetRotationCurves(ParticleAxisCurvesModule& module)
{
    module.enabled = false;
    ResetToConstant(module.x, 0.0f);
    ResetToConstant(module.y, 0.0f);
    ResetToConstant(module.z, RotationModule::kDefaultSpeed);
    module.separateAxes = false;
}

void ResetVelocityScalars(ParticleAxisCurvesModule& module)
{
    for (MinMaxCurve* curve : {&module.x, &module.y, &module.z})
    {
        curve->scalar = 0.0f;
        curve->UpdatePolynomialCache();
    }
}

void KeepRangeOpen(Vector2f& range)
{
    range.x = std::min(range.x, range.y - kMinSpeedRangeWidth);
}

// Per axis (lo, hi) of the three curves, or of x alone without separate axes.
void AxisRanges(const ParticleAxisCurvesModule& module, std::pair<float, float> ranges[3])
{
    ranges[0] = GetParameterRange(module.x);
    ranges[1] = module.separateAxes ? GetParameterRange(module.y) : ranges[0];
    ranges[2] = module.separateAxes ? GetParameterRange(module.z) : ranges[0];
}

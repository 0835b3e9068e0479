/*
 * Holds the single process-wide set of tuning values and guards its replacement. Compile-time
 * checks tie the initial values to the solver's own constants, so a mismatch stops the build.
 * Readers get a reference to the stored set, and a write replaces it whole or not at all.
 */
#include "Runtime/Physics2D/Kit/b2TuningValues.h"

#include <cmath>

#include <box2d/b2_common.h>
#include <box2d/b2_settings.h>

#include "Runtime/Foundation/Logging/LogMessage.h"

// The values the solver holds as constants must be the initial ones, or a fresh world would not
// behave as the tuning values say.
static_assert(b2_polygonRadius == kInitialTuningValues.shapeSkin);
static_assert(b2_maxLinearCorrection == kInitialTuningValues.maxLinearCorrection);
static_assert(b2_baumgarte == kInitialTuningValues.baumgarteScale);
static_assert(b2_toiBaumgarte == kInitialTuningValues.baumgarteTimeOfImpactScale);
static_assert(b2_timeToSleep == kInitialTuningValues.timeToSleep);
static_assert(b2_linearSleepTolerance == kInitialTuningValues.linearSleepTolerance);
static_assert(b2_linearSlop == kLinearTolerance);
static_assert(b2_maxPolygonVertices == kMaxPolygonVertices);
static_assert(b2_maxManifoldPoints == kMaxManifoldPoints);
// Angles: the solver computes them from degrees with its own pi; equal to the float bit.
static_assert(b2_maxAngularCorrection - kInitialTuningValues.maxAngularCorrection < 1e-6f &&
              kInitialTuningValues.maxAngularCorrection - b2_maxAngularCorrection < 1e-6f);
// Two one-sided differences stand in for an absolute value, since std::abs cannot be relied on in
// a constant expression.
static_assert(b2_angularSleepTolerance - kInitialTuningValues.angularSleepTolerance < 1e-6f &&
              kInitialTuningValues.angularSleepTolerance - b2_angularSleepTolerance < 1e-6f);

namespace
{
// Starts out equal to kInitialTuningValues, through the same member initialisers.
b2TuningValues s_TuningValues;
}

const b2TuningValues& b2GetTuningValues()
{
    return s_TuningValues;
}

bool b2WriteTuningValues(const b2TuningValues& values)
{
    // Listed by hand: a field added to b2TuningValues must be added here too, or it goes
    // unchecked. Only finiteness is tested, not range or sign.
    const float all[] = {values.shapeSkin,
                         values.velocityThreshold,
                         values.maxLinearCorrection,
                         values.maxAngularCorrection,
                         values.maxTranslationSpeed,
                         values.maxTranslationSpeedSquared,
                         values.maxRotationSpeed,
                         values.maxRotationSpeedSquared,
                         values.baumgarteScale,
                         values.baumgarteTimeOfImpactScale,
                         values.timeToSleep,
                         values.linearSleepTolerance,
                         values.angularSleepTolerance};
    for (float value : all)
    {
        if (!std::isfinite(value))
        {
            ErrorString("2D tuning values refused: every value must be finite.");
            return false;
        }
    }
    // Reached only after every value has passed, so a refused set leaves the old one intact.
    // References from b2GetTuningValues see the new values at once.
    s_TuningValues = values;
    return true;
}

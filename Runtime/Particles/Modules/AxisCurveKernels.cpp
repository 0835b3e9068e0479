/*
 * Fills and evaluates fixed-size chunks of particles for the modules driven by per-axis curves,
 * and answers a few questions about a set of three curves. A chunk is placed with Reset first,
 * because every later step reads its begin, count and padded. Ages and random weights go in next,
 * then the curves turn them into values, which may finally be carried through a matrix. Evaluation
 * takes t and r as they stand, so a caller may skip a fill only when no curve depends on it.
 */
#include "Runtime/Particles/Modules/AxisCurveKernels.h"

#include <algorithm>

#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Particles/MinMaxCurve.h"

namespace
{
constexpr float kAgeFromPercent = 0.01f;

// Needs a count of at least 1, since it reads values[count - 1]. With count 5 and padded 8, slots
// 5 to 7 repeat slot 4.
void PadWithLast(float* values, int count, int padded)
{
    std::fill(values + count, values + padded, values[count - 1]);
}
} // namespace

void AxisChunk::Reset(int chunkBegin, int chunkCount)
{
    // The count must lie in 1..kAxisChunkSize. That size is a multiple of the group, so the
    // rounded-up count still fits the arrays.
    begin = chunkBegin;
    count = chunkCount;
    padded = RoundUpToParticleGroup(chunkCount);
}

void AxisChunk::FillNormalizedAges(const ParticleStorage& particles)
{
    for (int k = 0; k < count; ++k)
        t[k] = particles.agePercent[static_cast<size_t>(begin + k)] * kAgeFromPercent;
    PadWithLast(t, count, padded);
}

void AxisChunk::FillStreamWeights(const ParticleStorage& particles, uint32_t salt, int axes)
{
    for (int k = 0; k < count; ++k)
    {
        // A fresh stream per particle ties its weights to its seed and the salt alone, so they
        // stay the same from step to step and do not depend on its index.
        RandomState stream;
        RandomState::Seed(stream, particles.randomSeed[static_cast<size_t>(begin + k)] + salt);
        for (int axis = 0; axis < axes; ++axis)
            r[axis][k] = stream.GetFloat();
    }
    for (int axis = 0; axis < axes; ++axis)
        PadWithLast(r[axis], count, padded);
}

void AxisChunk::EvaluateCurves(const MinMaxCurve* const curves[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (curves[axis] != nullptr)
            curves[axis]->EvaluateBatch(t, r[axis], value[axis], padded);
}

// All three value rows must be filled beforehand, since a null curve leaves its row unwritten. The
// padding lanes are not converted.
void AxisChunk::ConvertValues(const Matrix3x3f& m)
{
    for (int k = 0; k < count; ++k)
    {
        const Vector3f v = m.MultiplyVector3(Vector3f(value[0][k], value[1][k], value[2][k]));
        value[0][k] = v.x;
        value[1][k] = v.y;
        value[2][k] = v.z;
    }
}

// All three curves must be given, and scale must not be negative or min and max would swap. A
// range of 0.5..2 with scale 3 gives 0..6.
void AxisIntegralBounds(const MinMaxCurve* const curves[3], bool doubleIntegral, float scale, bool convert, const Matrix4x4f& matrix,
                        Vector3f& min, Vector3f& max)
{
    MinMaxAABB box;
    for (int axis = 0; axis < 3; ++axis)
    {
        const std::pair<float, float> range = doubleIntegral ? curves[axis]->FindDoubleIntegralRange() : curves[axis]->FindIntegralRange();
        // The range starts at the birth's own displacement, 0.
        box.min[axis] = std::min(range.first, 0.0f) * scale;
        box.max[axis] = std::max(range.second, 0.0f) * scale;
    }
    // Going through the 3x3 drops the translation: the box holds displacements, not positions.
    if (convert)
        TransformMinMaxAABBByCorners(box, Matrix4x4f(Matrix3x3f(matrix)), box);
    min = box.min;
    max = box.max;
}

// A set of nulls counts as constant.
bool AllConstant(const MinMaxCurve* const curves[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (curves[axis] != nullptr && curves[axis]->EvaluationMode() != kMinMaxCurveConstant)
            return false;
    return true;
}

bool AnyUsesRandomValue(const MinMaxCurve* const curves[3])
{
    for (int axis = 0; axis < 3; ++axis)
        if (curves[axis] != nullptr && curves[axis]->UsesRandomValue())
            return true;
    return false;
}

// A draw equal to the threshold gives -1. The sign depends only on seed and threshold, so a
// particle keeps turning the same way.
float RotationDirectionSign(uint32_t seed, float threshold)
{
    return ParticleRandomValue(seed, kRotationDirectionStream) > threshold ? 1.0f : -1.0f;
}

#pragma once

#include <cstdint>
#include <utility>

#include "Runtime/Foundation/Curves/AnimationCurve.h"

// Kernels evaluate particles this many at a time.
constexpr int kParticlesPerBatchStep = 4;

enum MinMaxCurveMode : int16_t
{
    kMinMaxCurveConstant = 0,
    kMinMaxCurveCurve = 1,
    kMinMaxCurveRandomBetweenTwoCurves = 2,
    kMinMaxCurveRandomBetweenTwoConstants = 3,
};

// A curve of up to three keys spanning [0, 1] as two cubic segments, so that four particles evaluate
// with one multiply-add chain and no key search.
struct TwoSegmentPolynomialCurve
{
    struct alignas(16) Segment
    {
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
        float Evaluate(float x) const { return ((a * x + b) * x + c) * x + d; }
    };

    Segment segments[2];
    float splitTime = 1.0f;
    float spare = 0.0f;

    float Evaluate(float t) const { return t <= splitTime ? segments[0].Evaluate(t) : segments[1].Evaluate(t - splitTime); }
    void Evaluate4(const float t[4], float out[4]) const { EvaluateRange(t, out, 4); }
    // `count` times in one pass, so the compiler keeps the coefficients in registers.
    void EvaluateRange(const float* t, float* out, int count) const
    {
        for (int i = 0; i < count; ++i)
        {
            const bool second = t[i] > splitTime;
            const Segment& segment = segments[second ? 1 : 0];
            out[i] = segment.Evaluate(second ? t[i] - splitTime : t[i]);
        }
    }

    static bool IsCurveSupported(const AnimationCurve& curve);
    // False, form untouched, for a curve the form cannot hold.
    static bool BuildFromCurve(TwoSegmentPolynomialCurve& form, const AnimationCurve& curve, float factor);

    // In place, on a copy of a cache (CurveIntegrals.cpp): afterwards the integral from 0 (or the
    // double integral, with segment 0's integral kept in the spare float) evaluates as below.
    void PrepareIntegral();
    void PrepareDoubleIntegral();
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    // Of a prepared copy: the exact range of the integral and the sampled range of the double
    // integral over [0, 1].
    std::pair<float, float> FindIntegralRange() const;
    std::pair<float, float> FindDoubleIntegralRange() const;
};

struct PiecewisePolynomialCurve;

// The cubic of the curve between two neighbouring keys in local time; a stepped key gives the constant.
TwoSegmentPolynomialCurve::Segment ComputeSegmentCoefficients(const Keyframe& left, const Keyframe& right);

// A float parameter: a constant, a curve over normalised time, or a per-particle random blend of two
// curves or two constants. Read by worker jobs without locks; writers wait for the jobs first.
class alignas(16) MinMaxCurve
{
public:
    MinMaxCurve();

    // Rebuilds both cached forms for `mode` and `scalar`; true only when both builds succeed.
    static bool UpdatePolynomialCache(TwoSegmentPolynomialCurve caches[2], const AnimationCurve& maxCurve,
                                      const AnimationCurve& minCurve, int mode, float scalar);
    // Rebuilds this curve's caches and its cache-valid flag; every writer of its fields calls it.
    void UpdatePolynomialCache();
    // Constant mode at `value`, the caches rebuilt.
    void SetConstant(float value);

    // The mode evaluation uses: a stored value outside 0-3 evaluates like a curve.
    int EvaluationMode() const;
    // Only the two random modes read the per-particle random value; callers skip drawing it otherwise.
    bool UsesRandomValue() const
    {
        const int mode = EvaluationMode();
        return mode == kMinMaxCurveRandomBetweenTwoCurves || mode == kMinMaxCurveRandomBetweenTwoConstants;
    }
    // Four particles at normalised times `t` with random values `r`. The general path evaluates with a
    // segment cache of this call, never the curves' own, so jobs may share one curve.
    void Evaluate4(const float t[4], const float r[4], float out[4]) const;
    // `count` particles, a multiple of four (the storage's padding); the mode and the flag are tested
    // once for the whole batch.
    void EvaluateBatch(const float* t, const float* r, float* out, int count) const;
    float Evaluate(float t, float r) const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    // No version; every reader drops non-finite keys, sorts the rest and rebuilds the caches and their
    // flag from what it read.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The smallest and largest value (swapped by a negative scalar).
    std::pair<float, float> FindValueRange() const;

    // The piecewise forms (CurveIntegrals.cpp): whether the max curve, and the min curve in the two
    // random modes, fit them; the pair built (index 1 the min curve in the random modes, else the max
    // curve again; the constant modes as constant segments), and the preparations of both forms.
    bool IsPiecewisePolynomialSupported() const;
    void BuildPiecewisePolynomials(PiecewisePolynomialCurve pair[2]) const;
    static void PrepareCacheIntegral(TwoSegmentPolynomialCurve pair[2]);
    static void PrepareCacheDoubleIntegral(TwoSegmentPolynomialCurve pair[2]);
    static void PreparePiecewiseIntegral(PiecewisePolynomialCurve pair[2]);
    static void PreparePiecewiseDoubleIntegral(PiecewisePolynomialCurve pair[2]);
    // The range over normalised time [0, 1] of the curve's integral and double integral, over both
    // members of the pair; never NaN (a broken segment adds nothing). A curve the forms cannot hold
    // gives (0, 0): callers test IsPiecewisePolynomialSupported first.
    std::pair<float, float> FindIntegralRange() const;
    std::pair<float, float> FindDoubleIntegralRange() const;

    // Cache 0: scalar × max curve; cache 1: scalar × min curve in modes 2 and 3, else as cache 0.
    TwoSegmentPolynomialCurve polynomialCaches[2];
    float scalar = 1.0f;
    int16_t minMaxState = kMinMaxCurveConstant;
    // Set only by UpdatePolynomialCache; until then evaluation takes the general path.
    bool cacheValid = false;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;
};

// Keys (0, v) and (1, v), flat; `form` is rebuilt with factor 1.
void SetFlatCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form, float value);
// Keys (0, 0) and (1, 1) with unit slopes inside; `form` is rebuilt with factor 1.
void SetLinearRampCurve(AnimationCurve& curve, TwoSegmentPolynomialCurve& form);
// Widens [range.first, range.second] by every value the curve takes between its keys.
void FindCurveValueRange(std::pair<float, float>& range, const AnimationCurve& curve);

// The random value in [0, 1] a particle uses for one property: fixed by its seed and the property's
// stream constant, so it is the same on every frame.
float ParticleRandomValue(uint32_t seed, uint32_t streamConstant);

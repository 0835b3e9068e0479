#pragma once

// Closed-form integrals of particle curves: the piecewise cubic form of curves the two-segment cache
// cannot hold, the integral and double-integral preparations of both forms, their bounds over
// normalised time [0, 1], and the cubic solver the exact bounds rest on.

#include <utility>

#include "Runtime/Particles/MinMaxCurve.h"

// Up to eight cubic segments over [0, 1] in local time x = t - segment start; the last segment ends
// at 1.01 so every t of [0, 1] has one.
struct alignas(16) PiecewisePolynomialCurve
{
    static constexpr int kMaxSegments = 8;
    // The last segment's end, past 1 so that t = 1 falls inside.
    static constexpr float kLastEndTime = 1.01f;

    TwoSegmentPolynomialCurve::Segment segments[kMaxSegments];
    float integralStarts[kMaxSegments] = {};
    float doubleIntegralStarts[kMaxSegments] = {};
    float endTimes[kMaxSegments] = {};
    int count = 0;

    float SegmentStart(int i) const { return i == 0 ? 0.0f : endTimes[i - 1]; }
    // The first segment whose end time is at least t (the last one past every end).
    int FindSegment(float t) const;

    // The curve's segments: its keys' cubics with a leading and a trailing constant where the keys
    // do not reach 0 and 1. At most eight segments.
    static bool IsCurveSupported(const AnimationCurve& curve);
    // The curve times `factor`; requires a supported curve.
    static void BuildFromCurve(PiecewisePolynomialCurve& form, const AnimationCurve& curve, float factor);

    void ComputeIntegralStarts();
    void ComputeDoubleIntegralStarts();
    // After this the segments hold x·P(x) as P, so Evaluate gives the integral from 0.
    void PrepareIntegral();
    void PrepareDoubleIntegral();

    // The plain value of an unprepared form.
    float Evaluate(float t) const;
    float EvaluateIntegral(float t) const;
    float EvaluateDoubleIntegral(float t) const;
    // Four times at once; four times all past every end give 1 in every lane.
    void EvaluateIntegral4(const float t[4], float out[4]) const;
    void EvaluateDoubleIntegral4(const float t[4], float out[4]) const;
    // The four-lane search: the first segment whose end is not below the earliest time (the count
    // when every end is), then each lane's segment from there.
    int FirstSegmentOf4(const float t[4]) const;
    void FindSegments4(const float t[4], int first, int out[4]) const;
    // value(segment, local time) of each lane's segment.
    template <class Value>
    void Evaluate4(const float t[4], float out[4], Value&& value) const;

    // Of a prepared form: the integral's exact range over [0, 1] (from the curve's roots), the
    // double integral's sampled at 20 times.
    std::pair<float, float> FindIntegralRange() const;
    std::pair<float, float> FindDoubleIntegralRange() const;
};

// Real roots of a x³ + b x² + c x + d (a quadratic or linear one when the leading terms vanish);
// answers their number, 0 to 3. Non-finite coefficients have no roots.
int SolveCubicRoots(float roots[3], float a, float b, float c, float d);

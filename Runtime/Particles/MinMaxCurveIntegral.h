#pragma once

// The time integral (or double integral) from 0 of a `MinMaxCurve` over normalised time, at any time
// and random weight: the closed forms the procedural path and the catch-up of new particles use.

#include "Runtime/Particles/CurveIntegrals.h"
#include "Runtime/Particles/MinMaxCurve.h"

class MinMaxCurveIntegral
{
public:
    enum Order
    {
        kIntegral = 1,
        kDoubleIntegral = 2,
    };

    // Prepares both members of the curve's pair once; the curve must outlive this.
    MinMaxCurveIntegral(const MinMaxCurve& curve, Order order);

    // The min member's integral lerped towards the max member's by `r` (the same for both in the
    // modes without a random value). A curve neither closed form holds integrates numerically.
    float Evaluate(float t, float r) const;

private:
    enum Form
    {
        kCachedForm,
        kPiecewiseForm,
        kSampledForm,
    };
    float EvaluateMember(int member, float t) const;
    float Sampled(float t, float r) const;

    const MinMaxCurve& m_Curve;
    Order m_Order;
    Form m_Form;
    bool m_Random;
    TwoSegmentPolynomialCurve m_Cache[2];
    PiecewisePolynomialCurve m_Pieces[2];
};

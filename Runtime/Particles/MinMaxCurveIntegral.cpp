/*
 * Integrates a curve parameter once or twice from time 0. The constructor settles on one of three
 * forms and prepares private copies, and Evaluate then reads them without further setup. The
 * closed forms keep the curve as it was at construction, while the sampled form calls the curve
 * itself on each evaluation.
 */
#include "Runtime/Particles/MinMaxCurveIntegral.h"

namespace
{
// Simpson steps of the numeric integral (even); curves the closed forms cannot hold are rare.
constexpr int kSampledSteps = 64;
} // namespace

MinMaxCurveIntegral::MinMaxCurveIntegral(const MinMaxCurve& curve, Order order) : m_Curve(curve), m_Order(order)
{
    const int mode = curve.EvaluationMode();
    m_Random = curve.UsesRandomValue();
    // The constant modes do not read the cached curves: their own values integrate.
    const bool constant = mode == kMinMaxCurveConstant || mode == kMinMaxCurveRandomBetweenTwoConstants;
    if (curve.cacheValid && !constant)
    {
        m_Form = kCachedForm;
        // Preparation rewrites the coefficients in place, so it works on copies and the curve's
        // own caches stay usable for plain evaluation.
        m_Cache[0] = curve.polynomialCaches[0];
        m_Cache[1] = curve.polynomialCaches[1];
        if (order == kIntegral)
            MinMaxCurve::PrepareCacheIntegral(m_Cache);
        else
            MinMaxCurve::PrepareCacheDoubleIntegral(m_Cache);
    }
    else if (curve.IsPiecewisePolynomialSupported())
    {
        m_Form = kPiecewiseForm;
        curve.BuildPiecewisePolynomials(m_Pieces);
        if (order == kIntegral)
            MinMaxCurve::PreparePiecewiseIntegral(m_Pieces);
        else
            MinMaxCurve::PreparePiecewiseDoubleIntegral(m_Pieces);
    }
    else
    {
        m_Form = kSampledForm;
    }
}

// Not for the sampled form, which leaves m_Pieces unprepared; Evaluate branches off before calling
// this.
float MinMaxCurveIntegral::EvaluateMember(int member, float t) const
{
    if (m_Form == kCachedForm)
        return m_Order == kIntegral ? m_Cache[member].EvaluateIntegral(t) : m_Cache[member].EvaluateDoubleIntegral(t);
    return m_Order == kIntegral ? m_Pieces[member].EvaluateIntegral(t) : m_Pieces[member].EvaluateDoubleIntegral(t);
}

float MinMaxCurveIntegral::Sampled(float t, float r) const
{
    // The double integral as one integral: the integral of (t - s) f(s) over [0, t].
    const float h = t / static_cast<float>(kSampledSteps);
    float sum = 0.0f;
    for (int k = 0; k <= kSampledSteps; ++k)
    {
        const float s = h * static_cast<float>(k);
        // Simpson weights 1, 4, 2, ..., 4, 1 add up to 192 over 64 steps. For a constant 2 and t =
        // 1 the single integral is 192 · 2 / 64 / 3 = 2.
        const float weight = (k == 0 || k == kSampledSteps) ? 1.0f : (k % 2 == 1 ? 4.0f : 2.0f);
        const float kernel = m_Order == kIntegral ? 1.0f : t - s;
        sum += weight * kernel * m_Curve.Evaluate(s, r);
    }
    return sum * h / 3.0f;
}

float MinMaxCurveIntegral::Evaluate(float t, float r) const
{
    if (m_Form == kSampledForm)
        return Sampled(t, r);
    const float high = EvaluateMember(0, t);
    // Without a random value both members are the same, so the second evaluation is skipped.
    if (!m_Random)
        return high;
    const float low = EvaluateMember(1, t);
    return low + r * (high - low);
}

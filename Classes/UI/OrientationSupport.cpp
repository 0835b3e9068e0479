/*
 * Does the arithmetic of turning views between the four interface orientations. Each fixed
 * orientation code stands for a rotation, and the turn between two codes is the inverse of the
 * first rotation followed by the second. OrientView applies such a turn to a view and fits its
 * bounds to it, while OrientationAfterTransform goes the other way, from a rotation back to a
 * code. The two directions must agree: the code tables and the angles in TransformForOrientation
 * describe the same turns.
 */
#include "Classes/UI/OrientationSupport.h"

#include <cmath>
#include <numbers>

#include "Classes/ShellAssert.h"
#include "Classes/TavixView.h"
#include "Classes/UI/TavixViewController.h"
#include "Runtime/Foundation/Logging/Console.h"

namespace
{
constexpr const char* kSourcePath = "Classes/UI/OrientationSupport";
constexpr double kDegreesPerRadian = 57.29577951308232;
// Codes reached from 1, 2, 3, 4 by a quarter turn, a quarter turn back and a half turn.
constexpr int kAfterQuarterTurn[4] = {kLandscapeLeft, kLandscapeRight, kPortraitUpsideDown, kPortrait};
constexpr int kAfterQuarterTurnBack[4] = {kLandscapeRight, kLandscapeLeft, kPortrait, kPortraitUpsideDown};
constexpr int kAfterHalfTurn[4] = {kPortraitUpsideDown, kPortrait, kLandscapeRight, kLandscapeLeft};
} // namespace

AffineTransform AffineTransform::Rotation(double radians)
{
    // Quarter turns come out exact, so turned sizes stay whole numbers.
    const auto snap = [](double value) { return std::abs(value - std::round(value)) < 1e-12 ? std::round(value) : value; };
    // std::cos(pi / 2) comes out near 6e-17 instead of 0. IsIdentity compares exactly, so it
    // relies on this rounding too.
    const double cosine = snap(std::cos(radians));
    const double sine = snap(std::sin(radians));
    return AffineTransform{cosine, sine, -sine, cosine, 0.0, 0.0};
}

AffineTransform AffineTransform::Concat(const AffineTransform& t1, const AffineTransform& t2)
{
    return AffineTransform{t1.a * t2.a + t1.b * t2.c,
                           t1.a * t2.b + t1.b * t2.d,
                           t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d,
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

AffineTransform AffineTransform::Inverted() const
{
    const double determinant = a * d - b * c;
    if (determinant == 0.0)
        return *this; // not invertible: left as it is
    return AffineTransform{d / determinant,
                           -b / determinant,
                           -c / determinant,
                           a / determinant,
                           (c * ty - d * tx) / determinant,
                           (b * tx - a * ty) / determinant};
}

bool AffineTransform::IsIdentity() const
{
    return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && tx == 0.0 && ty == 0.0;
}

AffineTransform TransformForOrientation(int code)
{
    switch (code)
    {
    case kPortraitUpsideDown: return AffineTransform::Rotation(std::numbers::pi);
    case kLandscapeLeft: return AffineTransform::Rotation(std::numbers::pi / 2.0);
    case kLandscapeRight: return AffineTransform::Rotation(-std::numbers::pi / 2.0);
    default: return AffineTransform{};
    }
}

AffineTransform TransformBetweenOrientations(int from, int to)
{
    return AffineTransform::Concat(TransformForOrientation(from).Inverted(), TransformForOrientation(to));
}

int NormalizeOrientation(int code)
{
    return code <= kLandscapeRight ? code : kPortrait;
}

int ControllerOrientation(const TavixViewControllerBase& controller)
{
    const int code = controller.InterfaceOrientation();
    return code < kAutoRotation ? code : kPortrait;
}

int OrientationAfterTransform(int code, const AffineTransform& transform)
{
    // The angle is taken from a and b alone, so a translation has no effect on it. Rounding to
    // whole degrees then absorbs the float error before the exact comparisons.
    const float radians = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
    const long rotDeg = std::lround(static_cast<double>(radians) * kDegreesPerRadian);
    if (rotDeg == 0)
        return code;
    SHELL_ASSERT(rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180,
                 "rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180", kSourcePath);
    // The tables are indexed by code - 1, so code 0 would read before their start.
    if (!IsFixedScreenOrientation(code))
    {
        ConsolePrintf("rotation unhandled: %d\n", static_cast<int>(rotDeg));
        return code;
    }
    // A quarter turn from code 3 reads entry 2 and gives 2, matching 90 + 90 = 180 degrees. 180
    // and -180 share the half-turn table.
    const int* table = rotDeg == 90 ? kAfterQuarterTurn : rotDeg == -90 ? kAfterQuarterTurnBack : kAfterHalfTurn;
    return table[code - 1];
}

void OrientView(const TavixViewControllerBase& controller, TavixRenderingView& view, int target)
{
    const AffineTransform rotation = TransformBetweenOrientations(ControllerOrientation(controller), target);
    // The part of the turn the view has not made yet. Repeating a call with the same target gives
    // the identity here, so width and height are not swapped twice.
    const AffineTransform relative = AffineTransform::Concat(view.GetTransform().Inverted(), rotation);
    const double width = view.GetBoundsWidth();
    const double height = view.GetBoundsHeight();
    view.SetTransform(rotation);
    // For a 320 by 568 view and a quarter turn, a = 0, b = 1, c = -1, d = 0: the width becomes
    // |568 * -1| = 568 and the height |320 * 1| = 320.
    view.SetBounds(std::abs(width * relative.a + height * relative.c), std::abs(width * relative.b + height * relative.d));
}

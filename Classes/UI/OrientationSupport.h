#pragma once

#include "Runtime/Textures/ScreenOrientation.h"

class TavixRenderingView;
class TavixViewControllerBase;

// The orientation arithmetic shared by the views, the view controllers and the launch screen.
// Interface orientations use the engine's codes (ScreenOrientation): 1 and 2 portrait, 3 and 4 the
// two landscapes, 0 not yet known; a mask has bit (1 << code) per orientation. Main thread.

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform
{
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    static AffineTransform Rotation(double radians);
    // first, then second.
    static AffineTransform Concat(const AffineTransform& first, const AffineTransform& second);
    AffineTransform Inverted() const;
    bool IsIdentity() const;
};

// The mask bit of an interface orientation code.
constexpr int InterfaceOrientationBit(int code)
{
    return 1 << code;
}
constexpr int kInterfaceOrientationMaskAll = (1 << kPortrait) | (1 << kPortraitUpsideDown) | (1 << kLandscapeLeft) | (1 << kLandscapeRight);

// 2 a half turn, 3 a quarter turn, 4 a quarter turn back; anything else the identity.
AffineTransform TransformForOrientation(int code);
// Undoes from's turn, then applies to's.
AffineTransform TransformBetweenOrientations(int from, int to);
// Codes above 4 become portrait; 0 passes through.
int NormalizeOrientation(int code);
// The controller's interface orientation when below 5, else portrait.
int ControllerOrientation(const TavixViewControllerBase& controller);
// The orientation reached by turning code by the transform's rotation (multiples of a quarter turn
// only; any other angle is a programming error). A code outside 1..4 turned by a non-zero angle is
// printed and returned unchanged.
int OrientationAfterTransform(int code, const AffineTransform& transform);
// Turns the view to the target orientation: its transform becomes the rotation from the controller's
// orientation, its bounds the old size turned the same way (a quarter turn swaps width and height).
void OrientView(const TavixViewControllerBase& controller, TavixRenderingView& view, int target);

/*
 * Keeps its own copy of padded control points and samples the curve from it, so repeated lookups
 * need no new padding.
 */
#include "Scripts/Support/Tween/PathSpline.h"

#include <cstring>

#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/Tween/Tweener.h"

VORTAN_CLASS_BEGIN(Support::PathSpline, Support::kImage, Support::kNamespace, "PathSpline", kVortanTypeAttrPublic)
    VORTAN_FIELD(points, kVortanFieldAttrPublic);
    VORTAN_METHOD(PointAt, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Support::PathSpline::PathSpline(System::ArrayOf<TavixEngine::Vector3>* controlPoints)
{
    const int32_t count = VortanNotNull(controlPoints)->Length();
    points = System::ArrayOf<TavixEngine::Vector3>::New(count);
    if (count > 0)
        std::memcpy(points->Data(), controlPoints->Data(), sizeof(TavixEngine::Vector3) * static_cast<size_t>(count));
}

TavixEngine::Vector3 Support::PathSpline::PointAt(float t)
{
    // The array is used as already padded: at least four points are needed, which is one section
    // between two waypoints.
    return Tweener::SamplePathCurve(points, t);
}

/*
 * Draws a path as line segments, either straight between the points or along the sampled curve.
 * The macro near the end generates the public entries, which turn away empty arrays, convert
 * transforms to positions and pass a mode text to one of two core functions. The core resolves
 * that text once and then sends each segment through DrawSegment.
 */
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/Support/Tween/Tweener.h"

using TavixEngine::Color;
using TavixEngine::Gizmos;
using TavixEngine::Vector3;

namespace
{
// The mode text in resolved form, so that the segment loops compare an enumeration instead of
// strings.
enum class DrawMode
{
    Gizmo,
    Handle,
    Unknown,
};

// Modes compare as exact texts.
DrawMode ModeOf(System::String* mode)
{
    if (System::String::op_Equality(mode, Support::TweenText(Support::DrawModeGizmo)))
        return DrawMode::Gizmo;
    if (System::String::op_Equality(mode, Support::TweenText(Support::DrawModeHandle)))
        return DrawMode::Handle;
    // A text that matches neither mode leads to no lines and no log.
    return DrawMode::Unknown;
}

// Runs once for each handle segment, not once for each drawing: a straight path of four points
// logs three errors.
void LogNoHandles()
{
    TavixEngine::Debug::LogError(System::String::New("Tween path drawing: editor handles are not available in the player."));
}

// Draws one segment in the mode (a handle segment only logs).
void DrawSegment(DrawMode mode, Vector3 from, Vector3 to)
{
    if (mode == DrawMode::Gizmo)
        Gizmos::DrawLine(from, to);
    else if (mode == DrawMode::Handle)
        LogNoHandles();
}
} // namespace

void Support::Tweener::DrawPolyline(Vector3Array* points, Color colour, System::String* mode)
{
    // This is shared gizmo state and is not put back afterwards, so later gizmo drawing keeps the
    // colour until it sets its own.
    Gizmos::set_color(colour);
    const DrawMode drawMode = ModeOf(mode);
    Vector3Array& p = *VortanNotNull(points);
    // Four points make three segments; a single point makes none.
    for (int32_t k = 0; k < p.Length() - 1; ++k)
        DrawSegment(drawMode, p[k], p[k + 1]);
}

void Support::Tweener::DrawPathCurve(Vector3Array* points, Color colour, System::String* mode)
{
    // Needs at least two waypoints, since a single one gives the sampler no section to evaluate.
    // Padding also raises for a null array, before the gizmo colour is touched.
    Vector3Array* padded = PadPathControlPoints(points);
    Vector3 previous = SamplePathCurve(padded, 0.0f);
    Gizmos::set_color(colour);
    const DrawMode drawMode = ModeOf(mode);
    // The same count as in MeasurePath, so the chords drawn are the ones whose lengths it adds up.
    // The steps are equal in t, not in distance, so widely spaced waypoints get longer chords.
    const int32_t samples = points->Length() * kPathSamplesPerPoint;
    for (int32_t k = 1; k <= samples; ++k)
    {
        const Vector3 current = SamplePathCurve(padded, static_cast<float>(k) / static_cast<float>(samples));
        DrawSegment(drawMode, current, previous);
        // Each chord starts where the last one ended, which keeps the line unbroken and samples
        // each point once.
        previous = current;
    }
}

// Each entry returns before anything (the colour included) when the array is empty.
#define TAVIX_TWEEN_DRAWING_ENTRY_BODIES(name, core, modeText)                                                  \
    void Support::Tweener::name(Vector3Array* points, Color colour)                                              \
    {                                                                                                            \
        if (VortanNotNull(points)->Length() == 0)                                                                \
            return;                                                                                              \
        core(points, colour, TweenText(modeText));                                                               \
    }                                                                                                            \
    void Support::Tweener::name(Vector3Array* points) { name(points, TweenDefaults::colour); }                  \
    void Support::Tweener::name(TransformArray* points, Color colour)                                            \
    {                                                                                                            \
        if (VortanNotNull(points)->Length() == 0)                                                                \
            return;                                                                                              \
        core(PositionsOf(points), colour, TweenText(modeText));                                                  \
    }                                                                                                            \
    void Support::Tweener::name(TransformArray* points) { name(points, TweenDefaults::colour); }

// Each line defines four overloads: vectors or transforms, with a colour or with
// TweenDefaults::colour. The plain and the Gizmo names expand to the same bodies; the
// EditorHandles names differ from them only in the mode text. Transforms are read after the empty
// check, so an empty array allocates nothing.
TAVIX_TWEEN_DRAWING_ENTRY_BODIES(ShowPolyline, DrawPolyline, DrawModeGizmo)
TAVIX_TWEEN_DRAWING_ENTRY_BODIES(ShowPolylineGizmo, DrawPolyline, DrawModeGizmo)
TAVIX_TWEEN_DRAWING_ENTRY_BODIES(ShowPolylineEditorHandles, DrawPolyline, DrawModeHandle)
TAVIX_TWEEN_DRAWING_ENTRY_BODIES(ShowPathCurve, DrawPathCurve, DrawModeGizmo)
TAVIX_TWEEN_DRAWING_ENTRY_BODIES(ShowPathCurveGizmo, DrawPathCurve, DrawModeGizmo)
TAVIX_TWEEN_DRAWING_ENTRY_BODIES(ShowPathCurveEditorHandles, DrawPathCurve, DrawModeHandle)
#undef TAVIX_TWEEN_DRAWING_ENTRY_BODIES

#pragma once

// The clip stack of one GUI state: nested GUI areas mapped to the screen. Each pushed clip is cut to
// its parent and carries scroll and render offsets; the top clip localises the current event's mouse,
// decides whether the mouse lies inside, and on repaint loads the device projection and the clip
// texture matrix that fades out what lies outside the visible rectangle. Main thread only.
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"

struct InputEvent;

struct GUIClipRecord
{
    Rectf clipRect;             // visible area in top-level GUI coordinates, cut to the parent's
    Rectf rect;                 // the rectangle pushed, relative to the parent's content
    Vector2f scrollOffset;      // after the push's correction
    Vector2f globalScrollOffset; // sum down the stack
    Vector2f renderOffset;      // sum down the stack
};

class GUIClipStack
{
public:
    // The base record's extent: local and top-level coordinates coincide at the base.
    static constexpr float kBaseOrigin = -10000.0f;
    static constexpr float kBaseSize = 40000.0f;
    // The projection's depth range while the GUI draws.
    static constexpr float kProjectionNear = -1.0f;
    static constexpr float kProjectionFar = 100.0f;

    GUIClipStack() : m_Records(MemoryLabel::EditorGui) {}

    void Begin(InputEvent& event);
    void End(InputEvent& event);
    // scrollOffset is corrected in place when the rectangle starts left of or above its parent (and
    // replaced with the matrix translation when resetOffset is set).
    void Push(InputEvent& event, const Rectf& rect, Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset);
    void Pop(InputEvent& event);
    void Apply(InputEvent& event, const GUIClipRecord& record);
    void SetMatrix(InputEvent& event, const Matrix4x4f& matrix);
    Vector2f ScreenToLocal(const Vector2f& point) const;
    void LocalizeEvent(InputEvent& event);
    // Drops every record (a GUI call that ended with an exception).
    void Clear() { m_Records.clear(); }
    static void LoadPixelProjection(const Matrix4x4f& view, float left, float right, float bottom, float top);

    const dynamic_array<GUIClipRecord>& GetRecords() const { return m_Records; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInsideClip() const { return m_MouseInsideClip; }
    Vector2f GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }

    // Where the clip-stack projection gets the pixel size of its target and the GUI scale. Tests and
    // the player leave the defaults: the active render texture's size, else the screen's, and the
    // current GUI state's pixels per point.
    static Vector2f GetTargetSize();

private:
    dynamic_array<GUIClipRecord> m_Records;
    Matrix4x4f m_Matrix = Matrix4x4f::identity;
    Matrix4x4f m_InverseMatrix = Matrix4x4f::identity;
    Vector2f m_AbsoluteMousePosition{0.0f, 0.0f};
    Vector2f m_PreviousAbsoluteMousePosition{0.0f, 0.0f};
    Rectf m_VisibleRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_MouseInsideClip = false;
};

// The point through the matrix with the perspective divide; (0, 0) when w is (nearly) zero.
Vector2f ProjectGUIPoint(const Matrix4x4f& matrix, const Vector2f& point);
// The clip texture matrix for a visible rectangle in the drawing's local coordinates.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& visibleRect);
// Writes it to the device's built-in "tavix_GUIClipTextureMatrix".
void SetGUIClipTextureMatrix(const Rectf& visibleRect);

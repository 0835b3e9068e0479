/*
 * Keeps nested GUI clip rectangles and turns them into local mouse coordinates and a device
 * projection. Begin stores the event's unconverted mouse and pushes a base record, Push and Pop
 * change the top, and End puts the event's mouse back as it came. Push, Pop and SetMatrix go
 * through Apply, which localises the mouse first and touches the device only on repaint. Begin has
 * to come before Push, which refuses an empty stack.
 */
#include "Runtime/ImmediateGui/GUIClipStack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ImmediateGui/GUIState.h"
#include "Runtime/InputEvents/InputEvent.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
constexpr float kProjectEpsilon = 1e-7f;
constexpr float kScaleEpsilon = 1e-6f;
// The visible rectangle maps onto texels 1-15 of the 16-texel clip texture, whose border is clear.
constexpr float kClipTextureInner = 0.875f;
// One texel of sixteen, as the inner 0.875 is fourteen; both are tied to kGUIClipTextureSize and
// have to change with it.
constexpr float kClipTextureBorder = 0.0625f;

void LogClipError(const char* message)
{
    LogMessage(message, 0, TAVIX_LOG_FILE, __LINE__, kLogModeError, 0, 0, 0);
}

int GUIClipMatrixIndex()
{
    // The lookup runs once and its result is kept, a failed one as -1, which turns
    // SetGUIClipTextureMatrix into a no-op.
    static const int index = [] {
        int found = -1;
        return FindBuiltinMatrix("tavix_GUIClipTextureMatrix", &found) ? found : -1;
    }();
    return index;
}

float GetCurrentPixelsPerPoint()
{
    const GUIState* state = GetCurrentGUIState();
    // Apply divides by this, so a missing state or a scale of zero or less counts as 1.
    return state != nullptr && state->pixelsPerPoint > 0.0f ? state->pixelsPerPoint : 1.0f;
}
} // namespace

Vector2f ProjectGUIPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= kProjectEpsilon)
        return Vector2f(0.0f, 0.0f);
    return Vector2f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w, (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w);
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& r)
{
    Matrix4x4f m = Matrix4x4f::identity;
    const float infinity = std::numeric_limits<float>::infinity();
    m.Get(0, 0) = r.width > 0.0f ? kClipTextureInner / r.width : infinity;
    m.Get(1, 1) = r.height > 0.0f ? kClipTextureInner / r.height : infinity;
    // Moves the rectangle's near edge to 0.0625. For x 0 and width 100 the scale is 0.00875, so
    // local 0 lands on 0.0625 and local 100 on 0.9375, the two inner edges of the border.
    m.Get(0, 3) = kClipTextureBorder - r.x * m.Get(0, 0);
    m.Get(1, 3) = kClipTextureBorder - r.y * m.Get(1, 1);
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetGUIClipTextureMatrix(const Rectf& visibleRect)
{
    if (!IsGfxDevicePresent() || GUIClipMatrixIndex() < 0)
        return;
    GetGfxDevice().SetBuiltinMatrix(GUIClipMatrixIndex(), MakeGUIClipTextureMatrix(visibleRect));
}

Vector2f GUIClipStack::GetTargetSize()
{
    if (RenderTexture* target = RenderTexture::GetActive(0))
        return Vector2f(float(target->GetDataWidth()), float(target->GetDataHeight()));
    if (ScreenManager* screen = GetScreenManagerPtr())
        return Vector2f(float(screen->GetWidth()), float(screen->GetHeight()));
    return Vector2f(0.0f, 0.0f);
}

void GUIClipStack::Begin(InputEvent& event)
{
    m_AbsoluteMousePosition = event.mousePosition;
    m_PreviousAbsoluteMousePosition = event.mousePosition - event.delta;
    m_Matrix = Matrix4x4f::identity;
    m_InverseMatrix = Matrix4x4f::identity;
    m_Records.clear();
    GUIClipRecord base;
    base.clipRect = Rectf(kBaseOrigin, kBaseOrigin, kBaseSize, kBaseSize);
    base.rect = base.clipRect;
    // Cancels the clip origin: ScreenToLocal subtracts 10000 and then -10000, leaving the point as
    // it was.
    base.scrollOffset = Vector2f(-kBaseOrigin, -kBaseOrigin);
    base.globalScrollOffset = Vector2f(0.0f, 0.0f);
    base.renderOffset = Vector2f(0.0f, 0.0f);
    m_Records.push_back(base);
    Apply(event, m_Records.back());
}

void GUIClipStack::End(InputEvent& event)
{
    if (event.type == kEventIgnore || event.type == kEventUsed)
    {
        if (!m_Records.empty())
            m_Records.pop_back();
    }
    else if (m_Records.empty())
    {
        LogClipError("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        return;
    }
    else
    {
        if (m_Records.size() >= 2)
            LogClipError("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        m_Records.pop_back();
    }
    event.mousePosition = m_AbsoluteMousePosition;
    event.delta = m_AbsoluteMousePosition - m_PreviousAbsoluteMousePosition;
}

void GUIClipStack::Push(InputEvent& event, const Rectf& r, Vector2f& s, const Vector2f& o, bool resetOffset)
{
    if (m_Records.empty())
    {
        LogClipError("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipRecord parent = m_Records.back();
    const Rectf& pc = parent.clipRect;
    // The reverse of ScreenToLocal: adding the parent's clip origin and scroll offset turns local
    // into top-level coordinates.
    float x = r.x + pc.x + parent.scrollOffset.x;
    float y = r.y + pc.y + parent.scrollOffset.y;
    float xMax = pc.x + (r.x + r.width) + parent.scrollOffset.x;
    float yMax = pc.y + (r.y + r.height) + parent.scrollOffset.y;
    if (x < pc.x)
    {
        // The cut-off part moves into the scroll offset, so the content stays put. With the
        // parent's clip at 100, no scroll and r.x -20, x is 80: s.x goes from 0 to -20, x becomes
        // 100, and the visible left edge is local 20.
        s.x += x - pc.x;
        x = pc.x;
    }
    if (y < pc.y)
    {
        s.y += y - pc.y;
        y = pc.y;
    }
    // The outer max gives size zero, not a negative one, when the rectangle lies wholly outside
    // the parent.
    xMax = std::max(std::min(xMax, pc.x + pc.width), x);
    yMax = std::max(std::min(yMax, pc.y + pc.height), y);
    const float width = xMax - x;
    const float height = yMax - y;

    GUIClipRecord record;
    record.rect = r;
    if (!resetOffset)
    {
        record.clipRect = Rectf(x, y, width, height);
        record.scrollOffset = s;
        record.globalScrollOffset = parent.globalScrollOffset + s;
        record.renderOffset = parent.renderOffset + o;
    }
    else
    {
        // Undoes the matrix scale about the centre of the cut rectangle: at scale 2, kx is about
        // 0.5, so width 200 becomes 100 and rx moves right by 50. The epsilon keeps the quotient
        // finite at scale 0.
        const float kx = 1.0f / (m_Matrix.Get(0, 0) + kScaleEpsilon);
        const float ky = 1.0f / (m_Matrix.Get(1, 1) + kScaleEpsilon);
        const float rx = x + width * (1.0f - kx) * 0.5f;
        const float ry = y + height * (1.0f - ky) * 0.5f;
        s = Vector2f(m_Matrix.Get(0, 3) * kx, m_Matrix.Get(1, 3) * ky);
        record.clipRect = Rectf(rx, ry, width * kx, height * ky);
        record.scrollOffset = s;
        record.globalScrollOffset = parent.globalScrollOffset + s;
        record.renderOffset = Vector2f(o.x + s.x + rx, o.y + s.y + ry);
    }
    m_Records.push_back(record);
    Apply(event, m_Records.back());
}

void GUIClipStack::Pop(InputEvent& event)
{
    // The base record stays until End; Pop takes off only what Push added.
    if (m_Records.size() < 2)
    {
        LogClipError("Invalid GUIClip stack popping");
        return;
    }
    m_Records.pop_back();
    Apply(event, m_Records.back());
}

void GUIClipStack::Apply(InputEvent& event, const GUIClipRecord& record)
{
    // The record may live in the array; copy before anything could move it.
    const GUIClipRecord r = record;
    LocalizeEvent(event);
    m_VisibleRect = Rectf(-r.scrollOffset.x, -r.scrollOffset.y, r.clipRect.width, r.clipRect.height);
    if (event.type != kEventRepaint || !IsGfxDevicePresent())
        return;
    const float w = std::max(r.clipRect.width, 0.0f);
    const float h = std::max(r.clipRect.height, 0.0f);
    // The active render texture's size when one is bound as colour target 0, else the screen's.
    const Vector2f target = GetTargetSize();
    if (target.x <= 0.0f || target.y <= 0.0f)
        return;
    // Take an identity matrix, no offsets, one pixel per point, an 800-wide target and a clip at x
    // 100, width 200. Then sx is 0.25, the view maps local 0 to 25 and the projection spans 0 to
    // 200. 25 / 200 is 0.125 of the target, pixel 100, where the clip starts.
    const float sx = w / target.x;
    const float sy = h / target.y;
    const Vector2f p1 = ProjectGUIPoint(m_Matrix, Vector2f(r.clipRect.x - r.renderOffset.x, r.clipRect.y - r.renderOffset.y));
    Matrix4x4f t;
    t.SetScale(Vector3f(sx, sy, 1.0f));
    t.Get(0, 3) = sx * p1.x;
    t.Get(1, 3) = sy * p1.y;
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt{0, 0, int(target.x), int(target.y)});
    const Vector2f p2 = ProjectGUIPoint(m_Matrix, Vector2f(-r.scrollOffset.x, -r.scrollOffset.y));
    const float left = sx * p2.x;
    const float top = sy * p2.y;
    const Matrix4x4f view = t * m_Matrix;
    const float ppp = GetCurrentPixelsPerPoint();
    // Bottom is the larger value, so y grows downwards. At 2 pixels per point the span halves and
    // the drawing doubles in size.
    LoadPixelProjection(view, left, left + r.clipRect.width / ppp, top + r.clipRect.height / ppp, top);
    SetGUIClipTextureMatrix(m_VisibleRect);
}

void GUIClipStack::LoadPixelProjection(const Matrix4x4f& view, float left, float right, float bottom, float top)
{
    if (!IsGfxDevicePresent())
        return;
    Matrix4x4f ortho;
    ortho.SetOrtho(left, right, bottom, top, kProjectionNear, kProjectionFar);
    GfxDevice& device = GetGfxDevice();
    // The view goes into the projection and the view matrix becomes identity, so that it is not
    // applied twice.
    device.SetProjectionMatrix(ortho * view);
    device.SetViewMatrix(Matrix4x4f::identity);
}

void GUIClipStack::SetMatrix(InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    // Inverted into a local first: on failure both members keep their old, matching values.
    if (!InvertMatrixGaussJordan(matrix, inverse))
    {
        LogClipError("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Records.empty())
        Apply(event, m_Records.back());
}

Vector2f GUIClipStack::ScreenToLocal(const Vector2f& point) const
{
    if (m_Records.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& top = m_Records.back();
    const Vector2f q = ProjectGUIPoint(m_InverseMatrix, point);
    return q - top.scrollOffset - Vector2f(top.clipRect.x, top.clipRect.y);
}

void GUIClipStack::LocalizeEvent(InputEvent& event)
{
    if (m_Records.empty())
        return;
    event.mousePosition = ScreenToLocal(m_AbsoluteMousePosition);
    const GUIClipRecord& top = m_Records.back();
    const Vector2f q = ProjectGUIPoint(m_InverseMatrix, m_AbsoluteMousePosition);
    // Tested in top-level coordinates, before the scroll is taken off. Left and top edges count as
    // inside, right and bottom do not, so a mouse on the border of two adjoining clips is in one
    // of them.
    m_MouseInsideClip = top.clipRect.x <= q.x && q.x < top.clipRect.x + top.clipRect.width && top.clipRect.y <= q.y &&
                        q.y < top.clipRect.y + top.clipRect.height;
    // A scroll event's delta is a wheel amount, not a mouse movement.
    if (event.type != kEventScroll)
        event.delta = event.mousePosition - ScreenToLocal(m_PreviousAbsoluteMousePosition);
}

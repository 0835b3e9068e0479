#pragma once

#include <cstddef>
#include <cstdint>

// The shell's touch and view objects, as the engine's touch pool sees them. The shell creates one
// ShellTouch per finger and updates it as the finger's events arrive; the engine keeps references to
// it between frames and recognises later events by its identity. Locations are in points, origin at
// the window's top-left corner. Main thread only.

// Reference counted: created with one reference; the last Release frees the object.
class ShellObject
{
public:
    ShellObject(const ShellObject&) = delete;
    ShellObject& operator=(const ShellObject&) = delete;

    void Retain() { ++m_RetainCount; }
    void Release()
    {
        if (--m_RetainCount == 0)
            delete this;
    }
    int GetRetainCount() const { return m_RetainCount; }

protected:
    ShellObject() = default;
    virtual ~ShellObject() = default;

private:
    int m_RetainCount = 1;
};

// A view: its frame in window points.
class ShellView : public ShellObject
{
public:
    static ShellView* Create(double x, double y, double width, double height) { return new ShellView(x, y, width, height); }

    double GetX() const { return m_X; }
    double GetY() const { return m_Y; }
    double GetWidth() const { return m_Width; }
    double GetHeight() const { return m_Height; }
    void SetFrame(double x, double y, double width, double height)
    {
        m_X = x;
        m_Y = y;
        m_Width = width;
        m_Height = height;
    }
    bool GetMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouchEnabled = enabled; }

private:
    ShellView(double x, double y, double width, double height) : m_X(x), m_Y(y), m_Width(width), m_Height(height) {}

    double m_X;
    double m_Y;
    double m_Width;
    double m_Height;
    bool m_MultipleTouchEnabled = true;
};

// The platform's phase and type numbering.
enum ShellTouchPhase : int32_t
{
    kShellTouchBegan = 0,
    kShellTouchMoved = 1,
    kShellTouchStationary = 2,
    kShellTouchEnded = 3,
    kShellTouchCancelled = 4,
};

enum ShellTouchType : int32_t
{
    kShellTouchDirect = 0,
    kShellTouchIndirect = 1,
    kShellTouchStylus = 2,
};

// One finger on the screen. The view it started in is retained for the touch's life.
class ShellTouch : public ShellObject
{
public:
    static ShellTouch* Create(ShellView* view) { return new ShellTouch(view); }

    ShellView* GetView() const { return m_View; }
    // The location in a view's own points, from the window location and the view's frame.
    double LocationXIn(const ShellView& view) const { return m_WindowX - view.GetX(); }
    double LocationYIn(const ShellView& view) const { return m_WindowY - view.GetY(); }
    double PreviousLocationXIn(const ShellView& view) const { return m_PreviousWindowX - view.GetX(); }
    double PreviousLocationYIn(const ShellView& view) const { return m_PreviousWindowY - view.GetY(); }

    // Moves the touch: the current location becomes the previous one.
    void MoveTo(double windowX, double windowY)
    {
        m_PreviousWindowX = m_WindowX;
        m_PreviousWindowY = m_WindowY;
        m_WindowX = windowX;
        m_WindowY = windowY;
    }
    // An event without movement (a lift, a resting finger): the previous location catches up.
    void StayInPlace()
    {
        m_PreviousWindowX = m_WindowX;
        m_PreviousWindowY = m_WindowY;
    }
    // Places the touch without a movement (its first event).
    void PlaceAt(double windowX, double windowY)
    {
        m_WindowX = m_PreviousWindowX = windowX;
        m_WindowY = m_PreviousWindowY = windowY;
    }

    ShellTouchPhase phase = kShellTouchBegan;
    ShellTouchType type = kShellTouchDirect;
    double timestamp = 0.0; // seconds
    int32_t tapCount = 1;
    double majorRadius = 0.0;
    double majorRadiusTolerance = 0.0;
    double force = 0.0;
    double maximumPossibleForce = 0.0;

private:
    explicit ShellTouch(ShellView* view) : m_View(view)
    {
        if (m_View != nullptr)
            m_View->Retain();
    }
    ~ShellTouch() override
    {
        if (m_View != nullptr)
            m_View->Release();
    }

    ShellView* m_View;
    double m_WindowX = 0.0;
    double m_WindowY = 0.0;
    double m_PreviousWindowX = 0.0;
    double m_PreviousWindowY = 0.0;
};

// What the main screen reports about force touch: 0 unknown, 1 unavailable, 2 available. No screen
// of this layer senses force.
inline int ShellScreenForceTouchCapability()
{
    return 1;
}
// Whether the device takes a pressure-sensitive stylus; none here.
inline bool ShellDeviceSupportsStylus()
{
    return false;
}

// One touch event of the platform: every touch it knows at that moment (the changed ones are passed
// beside it).
struct ShellTouchEvent
{
    ShellTouch* const* allTouches = nullptr;
    size_t allTouchCount = 0;
};

#pragma once

#include "Classes/DisplaySurface.h"


// The views that show engine frames. A TavixRenderingView has bounds in points, a content scale factor
// and its drawable layer; the TavixView is the main screen's view: it reports its size and orientation
// to the engine and rebuilds the main display's surface when its size or the wanted surface settings
// change. Main thread.
class TavixRenderingView
{
public:
    TavixRenderingView(double width, double height);
    virtual ~TavixRenderingView() = default;
    TavixRenderingView(const TavixRenderingView&) = delete;
    TavixRenderingView& operator=(const TavixRenderingView&) = delete;

    double GetBoundsWidth() const { return m_Width; }
    double GetBoundsHeight() const { return m_Height; }
    double GetContentScaleFactor() const { return m_Scale; }
    void SetContentScaleFactor(double scale) { m_Scale = scale; }
    RenderingLayer& GetLayer() { return m_Layer; }
    // New bounds: the layout step follows at once (a window resize).
    void SetBounds(double width, double height);
    virtual void LayoutSubviews() {}

private:
    double m_Width;
    double m_Height;
    double m_Scale = 1.0;
    RenderingLayer m_Layer;
};

// What the view needs of the application controller.
struct TavixViewShellState
{
    bool graphicsInitialized = false;
    bool engineRunning = false;
    bool forcedRepaint = false;
    // One player frame at once (the display-link step); null: none.
    void (*frameStep)(void* user) = nullptr;
    void* user = nullptr;
};

class TavixView : public TavixRenderingView
{
public:
    // frame: the screen's bounds in points; scale: its scale factor.
    TavixView(double width, double height, double scale, TavixViewShellState& shell);

    void LayoutSubviews() override;
    void OnUpdateSurfaceSize(double width, double height);
    // Rebuilds when the bounds changed or the main surface differs from the wanted settings.
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    int ContentOrientation() const { return m_CurOrientation; }
    bool NeedsRecreate() const { return m_RecreateView; }

private:
    TavixViewShellState& m_Shell;
    double m_SurfaceWidth = 0.0;
    double m_SurfaceHeight = 0.0;
    int m_CurOrientation = 0;
    bool m_RecreateView = false;
};

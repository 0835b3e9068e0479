#pragma once

#include <functional>
#include <vector>

// A clear full-screen view over the game that ends a movie playback when tapped: touches that begin,
// move or are cancelled are swallowed; a touch that ends runs the block. While it is in the window it
// takes every touch before the game does. Main thread.
class CancelOnTouchView
{
public:
    // frame: the root view's bounds, in points.
    CancelOnTouchView(std::function<void()> onTouch, double width, double height);
    ~CancelOnTouchView();
    CancelOnTouchView(const CancelOnTouchView&) = delete;
    CancelOnTouchView& operator=(const CancelOnTouchView&) = delete;

    enum class Phase
    {
        kBegan,
        kMoved,
        kEnded,
        kCancelled,
    };
    void Touch(Phase phase);

    // The engine view's layout changed: the view and each of its subviews take the root's bounds.
    void onTavixUpdateViewLayout(double width, double height);
    double Width() const { return m_Width; }
    double Height() const { return m_Height; }

    // Into the window above the game, and out of it.
    void AddToWindow();
    void RemoveFromSuperview();
    bool IsInWindow() const { return m_InWindow; }
    // The topmost cancel view in the window; null: none, the game takes the touches.
    static CancelOnTouchView* TopInWindow();

    // Views held as subviews (the movie's own view), whose frames follow the cancel view's.
    struct Subview
    {
        double width = 0.0;
        double height = 0.0;
    };
    std::vector<Subview> subviews;

private:
    std::function<void()> m_OnTouch;
    double m_Width;
    double m_Height;
    bool m_InWindow = false;
};

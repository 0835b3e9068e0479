/*
 * Turns the end of a touch into a call of the stored block and keeps the list of views now in the
 * window. The list holds plain pointers in the order of adding, so its last entry is the topmost
 * view.
 */
#include "Classes/UI/CancelOnTouchView.h"

#include <algorithm>

namespace
{
std::vector<CancelOnTouchView*>& WindowViews()
{
    static std::vector<CancelOnTouchView*> views;
    return views;
}
} // namespace

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch, double width, double height)
    : m_OnTouch(std::move(onTouch))
    , m_Width(width)
    , m_Height(height)
{
}

CancelOnTouchView::~CancelOnTouchView()
{
    // The list does not own its views, so a destroyed one must leave it or the next touch would
    // reach a dangling pointer.
    RemoveFromSuperview();
}

void CancelOnTouchView::Touch(Phase phase)
{
    if (phase != Phase::kEnded || !m_OnTouch)
        return;
    // The block may end the playback that owns this view: run a copy.
    const std::function<void()> block = m_OnTouch;
    block();
}

void CancelOnTouchView::onTavixUpdateViewLayout(double width, double height)
{
    m_Width = width;
    m_Height = height;
    for (Subview& subview : subviews)
    {
        subview.width = width;
        subview.height = height;
    }
}

void CancelOnTouchView::AddToWindow()
{
    // A repeated add keeps the view's place and does not raise it.
    if (m_InWindow)
        return;
    WindowViews().push_back(this);
    m_InWindow = true;
}

void CancelOnTouchView::RemoveFromSuperview()
{
    auto& views = WindowViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    m_InWindow = false;
}

CancelOnTouchView* CancelOnTouchView::TopInWindow()
{
    const auto& views = WindowViews();
    return views.empty() ? nullptr : views.back();
}

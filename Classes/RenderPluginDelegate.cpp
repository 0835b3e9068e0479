/*
 * Keeps the application's render delegate and wires delegates to the life-cycle notifications.
 * When the main display is ready, a delegate stores its surface and registers through a table that
 * pairs each selector with a notification name and a handler. The array delegate registers itself
 * the same way, then passes what it receives to those of its elements that answer the selector.
 */
#include "Classes/RenderPluginDelegate.h"

#include "Classes/UI/NotificationCenter.h"

namespace
{
RenderPluginDelegate* s_RenderDelegate = nullptr;

struct LifecycleEvent
{
    RenderDelegateSelector selector;
    // Points at the name variable rather than copying its value, so the name is read at
    // registration and the table does not depend on the order in which static objects are
    // initialised.
    const char* const* name;
    NotificationCenter::Handler handler;
};

// Makes a plain function out of a member function, as the notification centre calls back with an
// untyped observer. The observer must have been registered as a RenderPluginDelegate pointer for
// the cast to be right; the call through the member pointer is virtual, so overrides run.
template <void (RenderPluginDelegate::*Method)(const Notification&)>
void Deliver(void* observer, const Notification& notification)
{
    (static_cast<RenderPluginDelegate*>(observer)->*Method)(notification);
}

const LifecycleEvent kLifecycleEvents[] = {
    {kDidFinishLaunching, &kApplicationDidFinishLaunchingNotification, &Deliver<&RenderPluginDelegate::DidFinishLaunching>},
    {kDidBecomeActive, &kApplicationDidBecomeActiveNotification, &Deliver<&RenderPluginDelegate::DidBecomeActive>},
    {kWillResignActive, &kApplicationWillResignActiveNotification, &Deliver<&RenderPluginDelegate::WillResignActive>},
    {kDidEnterBackground, &kApplicationDidEnterBackgroundNotification, &Deliver<&RenderPluginDelegate::DidEnterBackground>},
    {kWillEnterForeground, &kApplicationWillEnterForegroundNotification, &Deliver<&RenderPluginDelegate::WillEnterForeground>},
    {kWillTerminate, &kApplicationWillTerminateNotification, &Deliver<&RenderPluginDelegate::WillTerminate>},
};

// Every event but the launch: the array delegate forwards those.
constexpr uint32_t kArrayAnswers = kOnBeforeMainDisplaySurfaceRecreate | kOnAfterMainDisplaySurfaceRecreate | kOnFrameResolved |
                                   kDidBecomeActive | kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate;
} // namespace

RenderPluginDelegate::~RenderPluginDelegate()
{
    // The centre calls back through the raw pointer, so a registration must not outlive the
    // object.
    NotificationCenter::Default().RemoveObserver(this);
    if (s_RenderDelegate == this)
        s_RenderDelegate = nullptr;
}

void AddAppLifecycleObserver(RenderPluginDelegate* object)
{
    for (const LifecycleEvent& event : kLifecycleEvents)
    {
        // A delegate built with kDidBecomeActive | kWillTerminate gets exactly two registrations
        // here; with 0 it gets none.
        if (object->Answers(event.selector))
            NotificationCenter::Default().AddObserver(object, *event.name, event.handler);
    }
}

void RenderPluginDelegate::MainDisplayInited(TavixDisplaySurfaceBase* surface)
{
    // Set before registering, so a life-cycle handler finds the surface in place.
    mainDisplaySurface = surface;
    AddAppLifecycleObserver(this);
}

// Starts with an empty array rather than a null pointer, so events can be forwarded before an
// array is set.
RenderPluginArrayDelegate::RenderPluginArrayDelegate()
    : RenderPluginDelegate(kArrayAnswers), m_DelegateArray(std::make_shared<const DelegateArray>())
{
}

void RenderPluginArrayDelegate::SetDelegateArray(DelegateArray delegates)
{
    // Builds a new array and never edits the old one, which a running Forward may still be
    // walking.
    m_DelegateArray = std::make_shared<const DelegateArray>(std::move(delegates));
}

// Calls the elements in array order, skipping null entries and those that don't answer the
// selector. The held reference keeps the list alive, not its elements: an element destroyed during
// the call must not stand later in the list.
template <class Call>
void RenderPluginArrayDelegate::Forward(RenderDelegateSelector selector, Call call) const
{
    // Held for the call: a new array set meanwhile takes effect with the next event.
    const std::shared_ptr<const DelegateArray> delegates = m_DelegateArray;
    for (RenderPluginDelegate* element : *delegates)
    {
        if (element != nullptr && element->Answers(selector))
            call(*element);
    }
}

void RenderPluginArrayDelegate::MainDisplayInited(TavixDisplaySurfaceBase* surface)
{
    // The array's own surface and registrations are in place before any element hears of the
    // display.
    RenderPluginDelegate::MainDisplayInited(surface);
    Forward(kMainDisplayInited, [&](RenderPluginDelegate& element) { element.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // Elements share one params object, so each sees the changes made by those before it.
    Forward(kOnBeforeMainDisplaySurfaceRecreate, [&](RenderPluginDelegate& element) { element.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    Forward(kOnAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& element) { element.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    Forward(kOnFrameResolved, [](RenderPluginDelegate& element) { element.OnFrameResolved(); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const Notification& notification)
{
    Forward(kDidBecomeActive, [&](RenderPluginDelegate& element) { element.DidBecomeActive(notification); });
}

void RenderPluginArrayDelegate::WillResignActive(const Notification& notification)
{
    Forward(kWillResignActive, [&](RenderPluginDelegate& element) { element.WillResignActive(notification); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const Notification& notification)
{
    Forward(kDidEnterBackground, [&](RenderPluginDelegate& element) { element.DidEnterBackground(notification); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const Notification& notification)
{
    Forward(kWillEnterForeground, [&](RenderPluginDelegate& element) { element.WillEnterForeground(notification); });
}

void RenderPluginArrayDelegate::WillTerminate(const Notification& notification)
{
    Forward(kWillTerminate, [&](RenderPluginDelegate& element) { element.WillTerminate(notification); });
}

RenderPluginDelegate* GetRenderDelegate()
{
    return s_RenderDelegate;
}

void SetRenderDelegate(RenderPluginDelegate* delegate)
{
    // Changes the pointer alone: the former delegate is neither destroyed nor unregistered, and
    // keeps receiving its life-cycle notifications until its destructor runs.
    s_RenderDelegate = delegate;
}

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Classes/DisplaySurface.h"

struct Notification;

// What a native rendering plug-in may hear of the main display: its surface once it exists, every
// rebuild (before, with parameters it may change, and after), each resolved frame, and the
// application's life-cycle events. Every event but MainDisplayInited is optional: a delegate names the
// ones it answers, and callers send only those. Main thread, except OnFrameResolved (the present's).
enum RenderDelegateSelector : uint32_t
{
    kMainDisplayInited = 1u << 0,
    kOnBeforeMainDisplaySurfaceRecreate = 1u << 1,
    kOnAfterMainDisplaySurfaceRecreate = 1u << 2,
    kOnFrameResolved = 1u << 3,
    kDidFinishLaunching = 1u << 4,
    kDidBecomeActive = 1u << 5,
    kWillResignActive = 1u << 6,
    kDidEnterBackground = 1u << 7,
    kWillEnterForeground = 1u << 8,
    kWillTerminate = 1u << 9,
};

class RenderPluginDelegate
{
public:
    // answered: the optional selectors the class implements.
    explicit RenderPluginDelegate(uint32_t answered = 0) : m_Answered(answered) {}
    // Removes its life-cycle registrations.
    virtual ~RenderPluginDelegate();
    RenderPluginDelegate(const RenderPluginDelegate&) = delete;
    RenderPluginDelegate& operator=(const RenderPluginDelegate&) = delete;

    bool Answers(RenderDelegateSelector selector) const { return selector == kMainDisplayInited || (m_Answered & selector) != 0; }

    // Keeps the surface (not owned; valid for the main display's life) and observes the life-cycle
    // notifications it answers.
    virtual void MainDisplayInited(TavixDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    virtual void DidFinishLaunching(const Notification&) {}
    virtual void DidBecomeActive(const Notification&) {}
    virtual void WillResignActive(const Notification&) {}
    virtual void DidEnterBackground(const Notification&) {}
    virtual void WillEnterForeground(const Notification&) {}
    virtual void WillTerminate(const Notification&) {}

    TavixDisplaySurfaceBase* mainDisplaySurface = nullptr;

private:
    uint32_t m_Answered;
};

// Registers the object for each life-cycle notification whose selector it answers, from any sender.
void AddAppLifecycleObserver(RenderPluginDelegate* object);

// Fans every event out to its elements (not owned), in order, over the array held when the call starts.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    using DelegateArray = std::vector<RenderPluginDelegate*>;
    RenderPluginArrayDelegate();

    std::shared_ptr<const DelegateArray> GetDelegateArray() const { return m_DelegateArray; }
    void SetDelegateArray(DelegateArray delegates);

    void MainDisplayInited(TavixDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const Notification& notification) override;
    void WillResignActive(const Notification& notification) override;
    void DidEnterBackground(const Notification& notification) override;
    void WillEnterForeground(const Notification& notification) override;
    void WillTerminate(const Notification& notification) override;

private:
    template <class Call>
    void Forward(RenderDelegateSelector selector, Call call) const;

    std::shared_ptr<const DelegateArray> m_DelegateArray;
};

// The application controller's render delegate (not owned); null: none.
RenderPluginDelegate* GetRenderDelegate();
void SetRenderDelegate(RenderPluginDelegate* delegate);

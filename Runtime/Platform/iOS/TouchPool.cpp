/*
 * Turns batches of platform touch events into one settled record per finger and frame, and keeps a
 * short list of motion samples. ProcessTouches finds or takes a pool slot for a touch and merges
 * the event into it; UpdateTouchesForFrame then settles slots without news, copies the occupied
 * ones to the array GetFrameTouch reads, advances the frame counter and frees finished slots. Pool
 * and published array hold separate references to a platform touch, so a copied pointer needs its
 * own Retain. StartInputProcessing comes first: it sets the counter above the lastFrame of 0 that
 * empty slots carry.
 */
#include "Runtime/Platform/iOS/TouchPool.h"

#include <algorithm>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Player/Input/TouchMouseEmulation.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
// A slot is free exactly when platformTouch is null. Its other fields may still hold the last
// occupant's values until MergeEvent starts a new record.
struct TouchSlot
{
    Touch touch;
    ShellTouch* platformTouch; // retained; null for a free slot
    uint32_t lastFrame;        // input frame of the slot's last update
    double timestamp;          // of the touch's last event, seconds
    int32_t pendingPhase;      // an end that arrived in the frame the touch began; 0 for none
};

// Occupied slots can have gaps: with slots 0 and 2 in use count is 3, so loops up to count must
// still skip null slots. Comparing frame with a slot's lastFrame tells whether the slot had an
// event since the last update.
struct TouchPool
{
    TouchSlot slots[kMaxTouches];
    int count; // one above the highest occupied slot
    uint32_t frame;
};

// Entries are packed from 0, so an entry's index is not the touch's finger id. The first
// g_FrameTouchCount entries own a reference; the ones above hold null.
struct FrameTouches
{
    TouchSlot entries[kMaxTouches];
};

TouchPool s_Pool = {};
FrameTouches s_FrameTouches = {};
ShellView* s_MainView = nullptr;
dynamic_array<ShellView*> s_MainViewCoordinateViews(MemoryLabel::Input);
dynamic_array<ShellView*> s_IgnoredTouchViews(MemoryLabel::Input);

bool IsFinished(int32_t phase)
{
    return phase == kTouchPhaseEnded || phase == kTouchPhaseCancelled;
}

// Clears the caller's pointer as well, which for a pool slot is what marks it free.
void ReleaseTouch(ShellTouch*& touch)
{
    if (touch != nullptr)
        touch->Release();
    touch = nullptr;
}

// A null view is in no set, so a touch without a view is neither ignored nor routed to the main
// view.
bool Contains(const dynamic_array<ShellView*>& views, const ShellView* view)
{
    return view != nullptr && std::find(views.begin(), views.end(), view) != views.end();
}

// Removes one entry and gives back the reference SetTouchRoutingForView took. One is enough, since
// a view is never registered twice.
bool RemoveView(dynamic_array<ShellView*>& views, ShellView* view)
{
    ShellView** found = std::find(views.begin(), views.end(), view);
    if (found == views.end())
        return false;
    views.erase(static_cast<size_t>(found - views.begin()), static_cast<size_t>(found - views.begin()) + 1);
    view->Release();
    return true;
}

void ReleaseViews(dynamic_array<ShellView*>& views)
{
    for (ShellView* view : views)
        view->Release();
    views.clear_dealloc();
}

// The slot this touch's events go to: the first slot holding it whose touch has not finished (an end
// that arrived this frame counts as finished).
int FindSlot(const ShellTouch* touch)
{
    for (int i = 0; i < s_Pool.count; ++i)
    {
        const TouchSlot& slot = s_Pool.slots[i];
        // A finished touch (stale ones included) never takes events again, even when the platform
        // reuses its object.
        if (slot.platformTouch == touch && !IsFinished(slot.pendingPhase) && !IsFinished(slot.touch.phase))
            return i;
    }
    return -1;
}

// Takes the lowest free slot, so finger ids stay small and are reused: with slots 0 and 2 occupied
// a new touch becomes finger 1 and count stays 3. Returns -1 when all slots are taken.
int TakeFreeSlot(ShellTouch* touch)
{
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.platformTouch != nullptr)
            continue;
        touch->Retain();
        slot.platformTouch = touch;
        slot.touch.fingerId = i;
        // A new touch starts its own clock, not the previous occupant's.
        slot.timestamp = touch->timestamp;
        s_Pool.count = std::max(s_Pool.count, i + 1);
        return i;
    }
    return -1;
}

// The shell is asked on the first call only; the answer holds for the rest of the run.
bool ForceTouchAvailable()
{
    static const bool s_Available = ShellScreenForceTouchCapability() == 2;
    return s_Available;
}

// Resets what accumulates over a frame. Pressure starts at 1 of 1, which is what a device without
// pressure measurement reports, as MergeEvent then leaves it alone.
void StartFrameRecord(Touch& touch, int32_t phase, TouchSlot& slot)
{
    touch.deltaPosition = Vector2f(0.0f, 0.0f);
    touch.deltaTime = 0.0f;
    touch.phase = phase;
    slot.pendingPhase = 0;
    touch.pressure = 1.0f;
    touch.maximumPossiblePressure = 1.0f;
    touch.altitudeAngle = 0.0f;
    touch.azimuthAngle = 0.0f;
}

// 1. Phase: the first event of a frame starts a new record; later ones only escalate it (an end in the
//    frame the touch began waits for the next frame).
// 2. Location in the locating view, its movement added to the frame's delta.
// 3. Contact size, taps, the time between events, pressure where the device measures it.
void MergeEvent(TouchSlot& slot, ShellTouch& source, uint32_t frame)
{
    Touch& touch = slot.touch;
    const int32_t phase = source.phase;
    if (phase == kTouchPhaseBegan)
        slot.timestamp = source.timestamp;
    // For a touch that is not new, the first event of a frame takes this branch and later ones
    // fall through: stationary then moved gives moved, while moved then stationary stays moved.
    if (phase == kTouchPhaseBegan || slot.lastFrame < frame)
    {
        StartFrameRecord(touch, phase, slot);
    }
    else if (IsFinished(phase))
    {
        // A touch that began and ended within one frame would otherwise never be seen as begun.
        // Frame 5 publishes it as began, and frame 6 as ended from pendingPhase.
        if (touch.phase != kTouchPhaseBegan)
            touch.phase = phase;
        else
            slot.pendingPhase = phase;
    }
    else if (phase == kTouchPhaseMoved && touch.phase == kTouchPhaseStationary)
    {
        touch.phase = kTouchPhaseMoved;
    }

    // A routed touch is located in the main view instead of its own. If that leaves no view,
    // position and delta keep their values.
    const ShellView* view = Contains(s_MainViewCoordinateViews, source.GetView()) ? s_MainView : source.GetView();
    touch.type = source.type;
    if (view != nullptr)
    {
        const double x = source.LocationXIn(*view);
        const double y = source.LocationYIn(*view);
        touch.position = TouchLocationToScreen(static_cast<float>(x), static_cast<float>(y), view);
        touch.rawPosition = Vector2f(static_cast<float>(x), static_cast<float>(y));
        // Both locations go through the same conversion, so the delta is in screen pixels and the
        // steps of several events add up to the frame's whole movement.
        touch.deltaPosition += touch.position - TouchLocationToScreen(static_cast<float>(source.PreviousLocationXIn(*view)),
                                                                      static_cast<float>(source.PreviousLocationYIn(*view)), view);
    }
    touch.radius = static_cast<float>(source.majorRadius);
    touch.radiusVariance = static_cast<float>(source.majorRadiusTolerance);
    touch.tapCount = source.tapCount;
    // Counts from the touch's previous event, even one in an earlier frame: last event at 9.99,
    // then events at 10.00 and 10.02 give 0.01 + 0.02 = 0.03 s. A timestamp that runs backwards
    // adds nothing.
    touch.deltaTime += std::max(0.0f, static_cast<float>(source.timestamp - slot.timestamp));
    slot.timestamp = source.timestamp;
    // Marks the slot as updated, so that UpdateTouchesForFrame does not turn it stationary.
    slot.lastFrame = frame;
    if (touch.type == kTouchTypeStylus || ForceTouchAvailable())
    {
        touch.pressure = static_cast<float>(source.force);
        touch.maximumPossiblePressure = static_cast<float>(source.maximumPossibleForce);
    }
    if (touch.deltaTime < 0.0f)
        touch.deltaTime = 0.0f;
    if (slot.timestamp < 0.0)
        slot.timestamp = 0.0;
}

// The pool's references end with the runtime; the view sets are freed while the memory manager runs.
void CleanupTouchInput(void*)
{
    ResetTouchPool();
    ReleaseViews(s_MainViewCoordinateViews);
    ReleaseViews(s_IgnoredTouchViews);
    SetTouchMainView(nullptr);
}

const InitCleanupRegistrar s_TouchInputRegistrar(nullptr, &CleanupTouchInput);

constexpr int kMaxAccelerationSamples = 120;

// The motion thread writes, the main thread reads: every access holds the mutex.
struct AccelerationState
{
    Mutex mutex;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    AccelerationSample samples[kMaxAccelerationSamples] = {};
    int sampleCount = 0;
    // Time of the newest sample; negative until the first one, whose delta time is therefore 0.
    double lastTimestamp = -1.0;
    uint32_t lastFrame = 0;
};
AccelerationState s_Acceleration;
} // namespace

uint32_t g_FrameTouchCount = 0;

// Scales by the view's extent and flips the vertical axis. On a 1200x2400 screen, point (100, 200)
// of a 400x800 view gives fractions 0.25 and 0.25, hence (300, 1800).
Vector2f TouchLocationToScreen(float x, float y, const ShellView* view)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float screenWidth = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float screenHeight = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const float width = view != nullptr ? static_cast<float>(view->GetWidth()) : 0.0f;
    const float height = view != nullptr ? static_cast<float>(view->GetHeight()) : 0.0f;
    // A view without extent has no fraction to scale: its touches sit at the origin's edge.
    const float u = width > 0.0f ? x / width : 0.0f;
    const float v = height > 0.0f ? y / height : 0.0f;
    return Vector2f(screenWidth * u, screenHeight * (1.0f - v));
}

// allTouches has to include the touches of the batch too, or the second loop would cancel what the
// first has just merged.
void ProcessTouches(std::span<ShellTouch* const> touches, std::span<ShellTouch* const> allTouches)
{
    const uint32_t frame = s_Pool.frame;
    for (ShellTouch* touch : touches)
    {
        if (touch == nullptr || Contains(s_IgnoredTouchViews, touch->GetView()))
            continue;
        int index = FindSlot(touch);
        if (index < 0)
            index = TakeFreeSlot(touch);
        // With all 128 slots occupied the event is dropped; touches already in the pool are
        // unaffected.
        if (index < 0)
        {
            ErrorString("Out of free touches!");
            continue;
        }
        MergeEvent(s_Pool.slots[index], *touch, frame);
    }

    // A touch the platform no longer lists will get no end event and would hold its slot forever.
    // Touches already finished, or with an end waiting, are left to end normally.
    for (int i = 0; i < s_Pool.count; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.platformTouch == nullptr || IsFinished(slot.touch.phase) || IsFinished(slot.pendingPhase))
            continue;
        if (std::find(allTouches.begin(), allTouches.end(), slot.platformTouch) != allTouches.end())
            continue;
        slot.touch.phase = kTouchPhaseCancelled;
        ErrorString("Stale touch detected!");
    }
}

// The order matters: phases are settled before the copy, and slots are freed after it, so an ended
// or cancelled touch is published once before its slot becomes free.
void UpdateTouchesForFrame()
{
    const uint32_t frame = s_Pool.frame;
    const int count = s_Pool.count;
    for (int i = 0; i < count; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.platformTouch == nullptr || slot.lastFrame >= frame || IsFinished(slot.touch.phase))
            continue;
        if (IsFinished(slot.pendingPhase))
        {
            slot.touch.phase = slot.pendingPhase;
            slot.pendingPhase = 0;
        }
        else
        {
            // At rest: the delta time of its last event stays.
            slot.touch.phase = kTouchPhaseStationary;
        }
        slot.touch.deltaPosition = Vector2f(0.0f, 0.0f);
        slot.lastFrame = frame;
    }

    int published = 0;
    for (int i = 0; i < count; ++i)
    {
        const TouchSlot& slot = s_Pool.slots[i];
        if (slot.platformTouch == nullptr)
            continue;
        // The assignment copies the raw pointer, so the entry needs its own reference, and the one
        // it held from the last frame must be released before it is overwritten.
        TouchSlot& entry = s_FrameTouches.entries[published++];
        slot.platformTouch->Retain();
        ReleaseTouch(entry.platformTouch);
        entry = slot;
    }
    // When fewer touches are published than last frame, the leftover entries give up their
    // references: from 3 down to 1, entries 1 and 2 are released.
    for (int i = published; i < static_cast<int>(g_FrameTouchCount); ++i)
        ReleaseTouch(s_FrameTouches.entries[i].platformTouch);
    g_FrameTouchCount = static_cast<uint32_t>(published);

    // Events arriving from here on belong to the next frame and start new records.
    s_Pool.frame = frame + 1;

    // Recomputes count after the releases, so it shrinks when the top slots become free but still
    // covers gaps below.
    int highest = -1;
    for (int i = 0; i < count; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        if (slot.platformTouch != nullptr && IsFinished(slot.touch.phase))
            ReleaseTouch(slot.platformTouch);
        if (slot.platformTouch != nullptr)
            highest = i;
    }
    s_Pool.count = highest + 1;

    UpdateTouchMouseEmulation(0);
    ShellUpdateJoysticks(GetPlayerJoystickInput());
}

// Releases both sets of references. With lastFrame back at 0, the next event in any slot starts a
// new record; the frame counter itself is not changed.
void ResetTouchPool()
{
    s_Pool.count = 0;
    for (int i = 0; i < static_cast<int>(g_FrameTouchCount); ++i)
        ReleaseTouch(s_FrameTouches.entries[i].platformTouch);
    g_FrameTouchCount = 0;
    for (int i = 0; i < kMaxTouches; ++i)
    {
        TouchSlot& slot = s_Pool.slots[i];
        slot.touch.fingerId = i;
        ReleaseTouch(slot.platformTouch);
        slot.lastFrame = 0;
        slot.touch.phase = kTouchPhaseCancelled;
        slot.pendingPhase = 0;
    }
}

void StartInputProcessing()
{
    s_Pool.frame = 1;
    ResetTouchPool();
    ClearAccelerationSamples();
}

void ShutdownInputProcessing()
{
    ResetTouchPool();
    ClearAccelerationSamples();
}

bool GetFrameTouch(uint32_t index, Touch& out)
{
    if (index >= GetFrameTouchCount())
        return false;
    out = s_FrameTouches.entries[index].touch;
    return true;
}

// Works on the published phase alone, so a touch whose end is still pending counts as active for
// this frame.
int CountActiveFrameTouches()
{
    int active = 0;
    for (int i = 0; i < static_cast<int>(g_FrameTouchCount); ++i)
    {
        const TouchSlot& entry = s_FrameTouches.entries[i];
        if (entry.platformTouch != nullptr && !IsFinished(entry.touch.phase) && entry.touch.type != kTouchTypeIndirect)
            ++active;
    }
    return active;
}

// Removing the view from both sets first keeps it in at most one of them, and makes repeated calls
// with the same mode harmless.
void SetTouchRoutingForView(ShellView* view, int mode)
{
    if (view == nullptr)
        return;
    RemoveView(s_MainViewCoordinateViews, view);
    RemoveView(s_IgnoredTouchViews, view);
    if (mode == kTouchRoutingMainView || mode == kTouchRoutingIgnore)
    {
        view->Retain();
        (mode == kTouchRoutingMainView ? s_MainViewCoordinateViews : s_IgnoredTouchViews).push_back(view);
    }
}

// Retains before releasing, so that setting the current view again cannot drop its last reference
// in between.
void SetTouchMainView(ShellView* view)
{
    if (view != nullptr)
        view->Retain();
    if (s_MainView != nullptr)
        s_MainView->Release();
    s_MainView = view;
}

bool IsMultiTouchEnabled()
{
    return s_MainView != nullptr && s_MainView->GetMultipleTouchEnabled();
}

bool IsTouchPressureSupported()
{
    static const bool s_StylusPressure = ShellDeviceSupportsStylus();
    return ForceTouchAvailable() || s_StylusPressure;
}

// lastTimestamp is kept, so the first sample after clearing still gets the time since the one
// before it.
void ClearAccelerationSamples()
{
    Mutex::AutoLock lock(s_Acceleration.mutex);
    s_Acceleration.sampleCount = 0;
    s_Acceleration.x = s_Acceleration.y = s_Acceleration.z = 0.0f;
}

void QueueAccelerationSample(float x, float y, float z, double timestamp)
{
    Mutex::AutoLock lock(s_Acceleration.mutex);
    const uint32_t frame = s_Pool.frame;
    // The first sample of a new input frame discards the previous frame's. Without new samples the
    // old list stays readable.
    if (s_Acceleration.lastFrame != frame)
        ClearAccelerationSamples();
    if (s_Acceleration.sampleCount < kMaxAccelerationSamples)
    {
        const float deltaTime =
            s_Acceleration.lastTimestamp > 0.0 ? static_cast<float>(timestamp - s_Acceleration.lastTimestamp) : 0.0f;
        s_Acceleration.samples[s_Acceleration.sampleCount++] = AccelerationSample{x, y, z, deltaTime};
    }
    // Updated even when the list is full, so the current values follow the newest sample while
    // samples past 120 are not stored.
    s_Acceleration.x = x;
    s_Acceleration.y = y;
    s_Acceleration.z = z;
    s_Acceleration.lastTimestamp = timestamp;
    s_Acceleration.lastFrame = frame;
}

int GetAccelerationSampleCount()
{
    Mutex::AutoLock lock(s_Acceleration.mutex);
    return s_Acceleration.sampleCount;
}

bool GetAccelerationSample(int index, AccelerationSample& out)
{
    Mutex::AutoLock lock(s_Acceleration.mutex);
    // The unsigned comparison rejects negative indices too: -1 becomes a huge value.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(s_Acceleration.sampleCount))
        return false;
    out = s_Acceleration.samples[index];
    return true;
}

#pragma once

// Touch input, engine side: the shell hands batches of its touches to ProcessTouches; once a frame
// UpdateTouchesForFrame settles their phases, publishes the frame's touches (what scripts and the
// mouse emulation read) and frees the finished ones. Main thread only, except
// QueueAccelerationSample.

#include <cstddef>
#include <cstdint>
#include <span>

#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Math/Vector2.h"

enum TouchPhase : int32_t
{
    kTouchPhaseBegan = 0,
    kTouchPhaseMoved = 1,
    kTouchPhaseStationary = 2,
    kTouchPhaseEnded = 3,
    kTouchPhaseCancelled = 4,
};

enum TouchType : int32_t
{
    kTouchTypeDirect = 0,
    kTouchTypeIndirect = 1,
    kTouchTypeStylus = 2,
};

// One published touch. Copied as a whole into the script layer's touch value: the field order and
// widths must not change.
struct Touch
{
    int32_t fingerId;       // the pool slot, 0..127
    Vector2f position;      // pixels, origin bottom-left
    Vector2f rawPosition;   // the view's points as the platform reports them, origin top-left
    Vector2f deltaPosition; // pixels moved during this frame
    float deltaTime;        // seconds between this frame's events of the touch
    int32_t tapCount;
    int32_t phase; // TouchPhase
    int32_t type;  // TouchType
    float pressure;
    float maximumPossiblePressure;
    float radius;
    float radiusVariance;
    float altitudeAngle;
    float azimuthAngle;
};

static_assert(sizeof(Touch) == 68, "the script layer copies 68 bytes");

constexpr int kMaxTouches = 128;

// Merges a batch of changed touches into the pool; allTouches is every touch of the event, so that a
// live touch missing from it is cancelled as stale.
void ProcessTouches(std::span<ShellTouch* const> touches, std::span<ShellTouch* const> allTouches);
// Once per frame, before the player loop: phases settled, touches published, finished ones freed,
// then the mouse emulation for display 0.
void UpdateTouchesForFrame();
// Frame counter 1, empty pool and sample list.
void StartInputProcessing();
void ShutdownInputProcessing();
void ResetTouchPool();

// The published touches of the current frame, set by the frame's update and the pool's reset on the
// main thread. Read inline: a script asks for it with every touch it reads.
extern uint32_t g_FrameTouchCount;
inline uint32_t GetFrameTouchCount()
{
    return g_FrameTouchCount;
}
// False (and out untouched) when index is not below the count.
bool GetFrameTouch(uint32_t index, Touch& out);
// Published touches that are neither finished nor indirect.
int CountActiveFrameTouches();

// A location in a view's points to screen pixels, origin bottom-left.
Vector2f TouchLocationToScreen(float x, float y, const ShellView* view);

// How a view's touches are handled (the shell's view touch mode): kTouchRoutingIgnore drops them,
// kTouchRoutingMainView locates them in the main view, any other mode restores default handling.
enum TouchRoutingMode : int
{
    kTouchRoutingIgnore = 0,
    kTouchRoutingMainView = 1,
};
// The view is retained while registered.
void SetTouchRoutingForView(ShellView* view, int mode);
// The shell's main view, where routed touches are located. Retained; null clears it.
void SetTouchMainView(ShellView* view);

// Accelerometer samples of the current input frame (at most 120), from the motion thread.
struct AccelerationSample
{
    float x, y, z, deltaTime;
};
void QueueAccelerationSample(float x, float y, float z, double timestamp);
void ClearAccelerationSamples();
int GetAccelerationSampleCount();
bool GetAccelerationSample(int index, AccelerationSample& out);

bool IsTouchPressureSupported();
bool IsMultiTouchEnabled();
inline bool IsMousePresent()
{
    return false;
}
inline bool IsTouchSupported()
{
    return true;
}

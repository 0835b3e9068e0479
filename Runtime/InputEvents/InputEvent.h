#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"

// One queued input event, the 64-byte record the immediate-mode GUI reads. Copies duplicate the owned
// text; destruction frees it.
struct InputEvent
{
    enum Type : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11, // a freshly initialised event
    };

    InputEvent() = default;
    // Initialised for a display: type 11, that display, everything else zero.
    explicit InputEvent(int display) : displayIndex(display) {}
    InputEvent(const InputEvent& other);
    InputEvent(InputEvent&& other) noexcept;
    InputEvent& operator=(const InputEvent& other);
    InputEvent& operator=(InputEvent&& other) noexcept;
    ~InputEvent();

    // A copy of text (null clears it).
    void SetText(const char* text);

    int32_t type = kIgnore;
    int32_t reserved = 0;
    Vector2f mousePosition{0.0f, 0.0f}; // pixels, origin top-left
    Vector2f delta{0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    int32_t displayIndex = 0;
    char* text = nullptr; // owned, zero-terminated
    uint64_t extra = 0;
};

static_assert(sizeof(InputEvent) == 64, "the event record is shared with the immediate-mode GUI");

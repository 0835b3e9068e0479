#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanTypes.h"

// The per-thread stack of managed frames: every invoker thunk pushes its method for the duration of
// the call, so stack traces can name the methods between the engine and the point of a raise.
// Frames deeper than the capacity are counted but not recorded.
struct VortanFrameStack
{
    static constexpr int kCapacity = 256;
    VortanMethod* frames[kCapacity];
    int depth;
};

inline thread_local VortanFrameStack t_VortanFrames;

class VortanFrameScope
{
public:
    explicit VortanFrameScope(VortanMethod* method)
    {
        VortanFrameStack& stack = t_VortanFrames;
        if (stack.depth < VortanFrameStack::kCapacity)
            stack.frames[stack.depth] = method;
        ++stack.depth;
    }
    ~VortanFrameScope() { --t_VortanFrames.depth; }
    VortanFrameScope(const VortanFrameScope&) = delete;
    VortanFrameScope& operator=(const VortanFrameScope&) = delete;
};

// The calling thread's frames, innermost first, one line each: "  at Namespace.Class.Method (Types)\n".
// Empty text when no managed frame is active.
System::String* VortanCurrentStackTrace();

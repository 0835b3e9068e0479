#pragma once

#include <atomic>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

// Progress of a list or file load: after each object, out receives done * weight / total (1 when
// total is 0), and every callback is called with the object just read.
struct LoadProgress
{
    using ObjectLoadedCallback = void (*)(Object* object, void* userData);
    struct Callback
    {
        ObjectLoadedCallback function;
        void* userData;
    };

    // Written by the loading thread, read by any thread.
    std::atomic<float>* out = nullptr;
    float weight = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    dynamic_array<Callback> onObjectLoaded{MemoryLabel::Serialization};

    void Step()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        if (out != nullptr)
            out->store(total == 0.0f ? 1.0f : done * weight / total, std::memory_order_relaxed);
    }
    void ObjectLoaded(Object* object) const
    {
        for (const Callback& callback : onObjectLoaded)
            callback.function(object, callback.userData);
    }
};

#pragma once

#include <atomic>

#include "Platform/ScriptRuntime/VortanApi.h"

[[noreturn]] void VortanRaiseMissingMethod(const char* text);

// The managed side of an internal call: a stub that resolves its implementation by name on first use
// and keeps it. A name that resolves to nothing raises System.MissingMethodException with the text,
// on every call until it is registered.
//   static VortanInternalCall<float(TavixEngine::Camera*)> s_GetDepth("TavixEngine.Camera::get_depth()");
//   float depth = s_GetDepth(this);
template <class Signature>
class VortanInternalCall;

template <class R, class... A>
class VortanInternalCall<R(A...)>
{
public:
    using Function = R (*)(A...);

    constexpr explicit VortanInternalCall(const char* text) : m_Text(text) {}

    R operator()(A... arguments) { return Resolve()(arguments...); }

    Function Resolve()
    {
        Function function = m_Function.load(std::memory_order_acquire);
        if (function == nullptr)
        {
            VortanInternalCallFunction found = VortanApiResolveInternalCall(m_Text);
            if (found == nullptr)
                VortanRaiseMissingMethod(m_Text);
            function = reinterpret_cast<Function>(found);
            m_Function.store(function, std::memory_order_release);
        }
        return function;
    }

private:
    const char* m_Text;
    std::atomic<Function> m_Function{nullptr};
};


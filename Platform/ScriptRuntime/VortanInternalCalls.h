#pragma once

#include <atomic>
#include <string>
#include <type_traits>
#include <utility>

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

    R operator()(A... arguments)
    {
        if (Function function = m_Function.load(std::memory_order_acquire))
            return function(arguments...);
        return ResolveAndCall(arguments...);
    }

    // The same call, for a stub whose engine function is visible here: while the slot holds that
    // function it is called directly, so the compiler can inline it; any other function in the slot
    // (a registration other than the engine's) is called through the slot as usual.
    template <Function Expected>
    R CallExpecting(A... arguments)
    {
        const Function function = m_Function.load(std::memory_order_acquire);
        if (function == Expected) [[likely]]
            return Expected(arguments...);
        if (function != nullptr)
            return function(arguments...);
        return ResolveAndCall(arguments...);
    }

    // Whether the slot holds the function: once resolved, a slot never changes, so a true answer read
    // before a call still holds at the call.
    bool Holds(Function function) const { return m_Function.load(std::memory_order_acquire) == function; }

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
    // Apart, so a resolved call is a load and a jump with nothing to save around it.
    [[gnu::noinline]] R ResolveAndCall(A... arguments) { return Resolve()(arguments...); }

    const char* m_Text;
    std::atomic<Function> m_Function{nullptr};
};


// One declaration per internal call, shared by the managed stub and the engine implementation: both
// name the tag, so the stub's call and the registered function cannot disagree on the signature even
// though the table keeps an untyped pointer. The text is the resolve text, parameter list included.
//   VORTAN_DECLARE_INTERNAL_CALL(Camera_get_depth, "TavixEngine.Camera::get_depth()", float(TavixEngine::Camera*))
#define VORTAN_DECLARE_INTERNAL_CALL(Tag, resolveText, ...)                                                     \
    struct Tag                                                                                                   \
    {                                                                                                            \
        static constexpr const char* kResolveText = resolveText;                                                 \
        using Signature = __VA_ARGS__;                                                                           \
    };

// The stub of a declared internal call: one slot per call, whichever form calls it. Always inlined, so
// that a call costs what a slot of the caller's own did (the guard, the load), not a call besides.
template <class Tag>
[[gnu::always_inline]] inline VortanInternalCall<typename Tag::Signature>& VortanInternalCallStub()
{
    static VortanInternalCall<typename Tag::Signature> s_Stub(Tag::kResolveText);
    return s_Stub;
}

// The stub side: calls the declared internal call through its own cached slot.
//   float depth = VortanCallInternal<Camera_get_depth>(this);
template <class Tag, class... Args>
decltype(auto) VortanCallInternal(Args&&... arguments)
{
    return VortanInternalCallStub<Tag>()(std::forward<Args>(arguments)...);
}

// The same, naming the engine function the call is registered with, for the hot calls whose engine
// side is inline in its header: the resolved call costs a compare instead of a jump.
//   float depth = VortanCallInternalExpecting<Camera_get_depth, &CameraGetDepth>(this);
template <class Tag, auto Expected, class... Args>
decltype(auto) VortanCallInternalExpecting(Args&&... arguments)
{
    return VortanInternalCallStub<Tag>().template CallExpecting<Expected>(std::forward<Args>(arguments)...);
}

// Whether the call's stub is resolved to the named function. A script member that makes several such
// calls in a row can ask for all of them first and then call the functions directly: with no slot read
// between the inlined calls, the compiler shares what they read (a receiver check made twice).
template <class Tag, auto Expected>
bool VortanInternalCallHolds()
{
    return VortanInternalCallStub<Tag>().Holds(Expected);
}

// The registered name of a declared call: the resolve text without its parameter list.
template <class Tag>
const char* VortanInternalCallName()
{
    static const std::string s_Name = [] {
        const std::string text = Tag::kResolveText;
        return text.substr(0, text.find('('));
    }();
    return s_Name.c_str();
}

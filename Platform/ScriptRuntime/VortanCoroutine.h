#pragma once

#include <coroutine>
#include <cstddef>
#include <exception>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanFrames.h"

// Script coroutines: a C++20 coroutine whose return type is VortanCoroutine is a managed method returning
// System.Collections.IEnumerator. Calling it allocates the frame in collector memory and returns its
// enumerator without running any of the body; each MoveNext runs the body to the next co_yield.
//
//     VortanCoroutine Blink(int32_t times)
//     {
//         for (int32_t i = 0; i < times; ++i)
//         {
//             Toggle();
//             co_yield VortanNew<TavixEngine::WaitForSeconds>(0.5f); // null, wait objects, enumerators
//         }
//         co_yield Fade();                                         // another coroutine: its enumerator
//     }
//
// The enumerator is the frame's only root. A finished or failed frame is destroyed at once (locals run
// their destructors); a frame dropped before it finished is reclaimed by the collector without
// destructors, so across a co_yield a body may hold only what a managed class may: managed references
// and values that own no malloc memory.
class VortanCoroutineEnumerator : public System::Object
{
    VORTAN_CLASS(VortanCoroutineEnumerator, System::Object)

public:
    // Runs the body to its next co_yield: true when it yielded, false when it ended. An exception of the
    // body passes on, and the frame never runs again. A step that resumes the frame it runs in raises
    // InvalidOperationException.
    bool MoveNext();
    System::Object* get_Current() { return m_Current; }
    // Raises NotSupportedException: a coroutine cannot start over.
    void Reset();

    void* m_Frame;             // the frame (collector memory); null once it finished or failed
    System::Object* m_Current; // what the last step yielded
    bool m_Running;
    // The managed method whose call made the frame (null when C++ called it directly): each step runs
    // in that method's frame, so stack traces of the body name it.
    VortanMethod* m_Method;
};

class VortanCoroutine
{
public:
    struct promise_type
    {
        VortanCoroutineEnumerator* enumerator = nullptr;

        static void* operator new(std::size_t bytes);
        static void operator delete(void*) noexcept {} // the collector reclaims the frame

        VortanCoroutine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(System::Object* value) noexcept;
        // A nested coroutine is yielded as its enumerator.
        std::suspend_always yield_value(VortanCoroutine nested) noexcept { return yield_value(nested.m_Enumerator); }
        void return_void() noexcept {}
        // The body's exception leaves through MoveNext, which destroys the frame first.
        void unhandled_exception() noexcept { failure = std::current_exception(); }

        std::exception_ptr failure;
    };

    // The managed type methods of this return type register as.
    static VortanClass* StaticClass() { return System::Collections::IEnumerator::StaticClass(); }
    // What the invoker returns to managed code.
    System::Object* ToManagedObject() const { return m_Enumerator; }
    // The invoker names the method it called (see VortanCoroutineEnumerator::m_Method).
    void SetMethod(VortanMethod* method) const { m_Enumerator->m_Method = method; }
    VortanCoroutineEnumerator* Enumerator() const { return m_Enumerator; }

private:
    explicit VortanCoroutine(VortanCoroutineEnumerator* enumerator) : m_Enumerator(enumerator) {}
    VortanCoroutineEnumerator* m_Enumerator;
};

// The step's rare ends, out of line: a frame running or finished already, and one that just finished.
// Each sets *exception (null when the step raised nothing).
bool VortanCoroutineStepGuarded(VortanMethod* moveNext, VortanCoroutineEnumerator* enumerator,
                                System::Exception** exception);
bool VortanCoroutineStepEnded(VortanMethod* moveNext, VortanCoroutineEnumerator* enumerator,
                              System::Exception** exception);

// MoveNext of a native coroutine as the invoke boundary runs it (the method's frame pushed, a managed
// exception of the step caught into *exception) without boxing the result: the engine's scheduler
// steps every running coroutine once per frame. moveNext is the enumerator class's MoveNext.
// The usual step, a suspended frame running to its next co_yield, is inline: MoveNext's frame and the
// named one pushed at once, in the order the call pushes them. The body's exceptions end in its
// promise, so nothing leaves the resume.
inline bool VortanCoroutineStep(VortanMethod* moveNext, VortanCoroutineEnumerator* enumerator,
                                System::Exception** exception)
{
    if (enumerator->m_Running || enumerator->m_Frame == nullptr) [[unlikely]]
        return VortanCoroutineStepGuarded(moveNext, enumerator, exception);
    VortanFrameStack& stack = t_VortanFrames;
    const int depth = stack.depth;
    VortanMethod* named = enumerator->m_Method;
    // The entry above the stack's depth is never read: a null method may be written there.
    if (depth + 1 < VortanFrameStack::kCapacity) [[likely]]
    {
        stack.frames[depth] = moveNext;
        stack.frames[depth + 1] = named;
    }
    else if (depth < VortanFrameStack::kCapacity)
        stack.frames[depth] = moveNext;
    stack.depth = depth + (named != nullptr ? 2 : 1);
    const std::coroutine_handle<> handle = std::coroutine_handle<>::from_address(enumerator->m_Frame);
    enumerator->m_Running = true;
    handle.resume();
    enumerator->m_Running = false;
    stack.depth = depth;
    if (!handle.done()) [[likely]]
    {
        // Stored after the resume, so the caller's test of it folds away.
        *exception = nullptr;
        return true;
    }
    return VortanCoroutineStepEnded(moveNext, enumerator, exception);
}

// Calls target's instance method of that name (its class first, then the bases) with one argument, or
// none when argument is null and a parameterless method exists; a boxed value passes to a value
// parameter. Raises MissingMethodException when no method of that name takes the argument.
System::Object* VortanInvokeMember(System::Object* target, const char* name, System::Object* argument);

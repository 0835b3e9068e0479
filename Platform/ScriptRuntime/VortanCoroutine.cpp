/*
 * Runs C++ coroutines as managed enumerators and, apart from that, calls managed methods by name.
 * Starting a coroutine allocates its frame in scanned collector memory and builds an enumerator
 * that points at the frame, while the promise points back so that a yield can store its value
 * there. MoveNext resumes the frame, then leaves it suspended or destroys it and passes the body's
 * exception on. The two step functions serve the header's inline step and turn managed exceptions
 * into an out parameter.
 */
#include "Platform/ScriptRuntime/VortanCoroutine.h"

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanFrames.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"

VORTAN_CLASS_BEGIN(VortanCoroutineEnumerator, VortanCorlib::kImageName, "System.Runtime.CompilerServices",
                   "CoroutineEnumerator", kVortanTypeAttrSealed)
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
    VORTAN_FIELD(m_Frame, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Current, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Running, kVortanFieldAttrPrivate);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(get_Current, kVortanMethodSlot | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
using Handle = std::coroutine_handle<VortanCoroutine::promise_type>;

// Clears the running flag however the step ends.
struct RunningScope
{
    explicit RunningScope(VortanCoroutineEnumerator& enumerator) : m_Enumerator(enumerator) { m_Enumerator.m_Running = true; }
    ~RunningScope() { m_Enumerator.m_Running = false; }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    VortanCoroutineEnumerator& m_Enumerator;
};
} // namespace

void* VortanCoroutine::promise_type::operator new(std::size_t bytes)
{
    void* frame = VortanCollectorAllocate(bytes, false); // scanned: locals hold managed references
    // The allocator reports failure with null, but this promise declares no fallback for a failed
    // allocation, so the coroutine would build its frame at whatever address is returned here.
    // Throwing stops it first.
    if (frame == nullptr)
        throw std::bad_alloc();
    return frame;
}

VortanCoroutine VortanCoroutine::promise_type::get_return_object()
{
    VortanCoroutineEnumerator* made = VortanNew<VortanCoroutineEnumerator>();
    made->m_Frame = Handle::from_promise(*this).address();
    made->m_Current = nullptr;
    made->m_Running = false;
    made->m_Method = nullptr;
    enumerator = made;
    return VortanCoroutine(made);
}

std::suspend_always VortanCoroutine::promise_type::yield_value(System::Object* value) noexcept
{
    enumerator->m_Current = value;
    return {};
}

namespace
{
// After a resume: true while the body has more to run. A finished or failed frame never runs again, so
// its locals are destroyed now; the body's exception passes on.
bool Suspended(VortanCoroutineEnumerator& enumerator, Handle handle)
{
    if (!handle.done())
        return true;
    // The exception is copied out first because the promise that holds it dies with the frame.
    // m_Frame is cleared before destroy(), so a destructor that steps this enumerator gets false
    // instead of resuming a frame being torn down.
    const std::exception_ptr failure = handle.promise().failure;
    enumerator.m_Frame = nullptr;
    enumerator.m_Current = nullptr;
    handle.destroy();
    if (failure)
        std::rethrow_exception(failure);
    return false;
}
} // namespace

bool VortanCoroutineEnumerator::MoveNext()
{
    // m_Frame alone cannot show that the body is running, since it keeps its address during a
    // step, and resuming a coroutine that is not suspended is undefined behaviour. After the end
    // each further call returns false, so a failure is raised once only.
    if (m_Running)
        VortanThrow<System::InvalidOperationException>("The coroutine is already running.");
    if (m_Frame == nullptr)
        return false;
    Handle handle = Handle::from_address(m_Frame);
    {
        // The inner block ends both scopes before Suspended runs, so the flag is clear and the
        // named frame popped by the time an exception is rethrown.
        RunningScope running(*this);
        std::optional<VortanFrameScope> named;
        if (m_Method != nullptr)
            named.emplace(m_Method);
        handle.resume();
    }
    return Suspended(*this, handle);
}

// Goes through MoveNext for its checks: a running frame gives false with InvalidOperationException
// in *exception, a finished one gives false with null. Exceptions of other C++ types are not
// caught here.
bool VortanCoroutineStepGuarded(VortanMethod* moveNext, VortanCoroutineEnumerator* enumerator,
                                System::Exception** exception)
{
    *exception = nullptr;
    try
    {
        VortanFrameScope frame(moveNext);
        return enumerator->MoveNext();
    }
    catch (const VortanManagedException& thrown)
    {
        *exception = thrown.Object();
    }
    return false;
}

bool VortanCoroutineStepEnded(VortanMethod* moveNext, VortanCoroutineEnumerator* enumerator,
                              System::Exception** exception)
{
    *exception = nullptr;
    // The finished frame ends inside MoveNext's frame alone, as in the call.
    try
    {
        VortanFrameScope frame(moveNext);
        return Suspended(*enumerator, Handle::from_address(enumerator->m_Frame));
    }
    catch (const VortanManagedException& thrown)
    {
        *exception = thrown.Object();
    }
    return false;
}

void VortanCoroutineEnumerator::Reset()
{
    VortanThrow<System::NotSupportedException>("A coroutine cannot be reset.");
}

namespace
{
// Whether argument may be passed to a parameter of that type: a reference parameter takes null or an
// object of its class; a value parameter takes a box of exactly its class.
bool Accepts(const VortanType* type, System::Object* argument)
{
    if (type->byRef)
        return false;
    VortanClass* parameterClass = type->klass;
    if (argument == nullptr)
        return !parameterClass->IsValueType();
    if (parameterClass->IsValueType())
        return argument->m_VortanClass == parameterClass;
    return VortanApiClassIsSubclassOf(argument->m_VortanClass, parameterClass, true);
}
} // namespace

// A method taking the argument wins wherever it stands in the chain: with a null argument, a
// base's Foo(string) is called before the class's own Foo().
System::Object* VortanInvokeMember(System::Object* target, const char* name, System::Object* argument)
{
    VortanNotNull(target);
    if (name == nullptr)
        VortanRaiseArgumentNull("name");
    VortanMethod* parameterless = nullptr;
    for (VortanClass* klass = target->m_VortanClass; klass != nullptr; klass = VortanApiClassGetParent(klass))
    {
        void* iterator = nullptr;
        while (VortanMethod* method = VortanApiClassGetMethods(klass, &iterator))
        {
            if ((method->flags & kVortanMethodAttrStatic) != 0 || std::strcmp(method->name, name) != 0 || method->invoker == nullptr)
                continue;
            if (method->parameters.size() == 1 && Accepts(method->parameters[0], argument))
            {
                // Invokers take an array of slots: a value parameter's slot points at the data
                // inside the box, a reference parameter's slot is the object pointer itself.
                void* slot = argument != nullptr && method->parameters[0]->klass->IsValueType()
                                 ? VortanApiObjectUnbox(argument)
                                 : static_cast<void*>(argument);
                return method->invoker(method, VortanReceiverFor(method, target), &slot);
            }
            if (method->parameters.empty() && parameterless == nullptr)
                parameterless = method;
        }
    }
    if (argument == nullptr && parameterless != nullptr)
        return parameterless->invoker(parameterless, VortanReceiverFor(parameterless, target), nullptr);
    const std::string text = "Method '" + VortanClassFullName(target->m_VortanClass) + "." + name + "' not found.";
    VortanRaiseMissingMethod(text.c_str());
}

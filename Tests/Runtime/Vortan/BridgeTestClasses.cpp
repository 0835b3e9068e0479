/*
 * Registers the script classes of the test images and gives their methods bodies with fixed,
 * recognisable results, so a test can tell from a value or a counter which method ran. The
 * registration blocks pair a C++ class with an image, a namespace and a script name.
 * StackTraceUtility is steered by static switches and counters, which keep their values until
 * something changes them. A coroutine's promise creates a CoroutineEnumerator and hands it the
 * frame; MoveNext then resumes the body up to its next yield, and get_Current reads the value left
 * in the promise.
 */
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

#include <cstdio>
#include <string>

#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

using namespace BridgeTests;

// m_CachedPtr is public in C++ but registered with the private attribute, so what the script
// metadata says about access differs from what C++ code here may do.
VORTAN_CLASS_BEGIN(ApiObject, kEngineImage, "TavixEngine", "Object", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_CachedPtr, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ApiComponent, kEngineImage, "TavixEngine", "Component", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(EngineObject, kImage, "BridgeTests", "EngineObject", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Constructed, kVortanFieldAttrPublic);
    VORTAN_METHOD(GetInstanceID, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(EngineComponent, kImage, "BridgeTests", "EngineComponent", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(FragileObject, kImage, "BridgeTests", "FragileObject", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Point, kImage, "BridgeTests", "Point", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_METHOD(Grow, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_ENUM_BEGIN(Mood, kImage, "BridgeTests", "Mood", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Calm);
    VORTAN_ENUM_VALUE(Angry);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(Calculator, kImage, "BridgeTests", "Calculator", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Total, kVortanFieldAttrPublic);
    VORTAN_METHOD(Add, kVortanMethodAttrPublic);
    // Pick is overloaded, so its name alone does not identify one function; the spelled-out member
    // pointer type says which overload each registration means.
    VORTAN_METHOD_OVERLOAD(Pick, int32_t (ThisClass::*)(int32_t), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(Pick, int32_t (ThisClass::*)(), kVortanMethodAttrPublic);
    VORTAN_METHOD(IsPositive, kVortanMethodAttrPublic);
    VORTAN_METHOD(Describe, kVortanMethodAttrPublic);
    VORTAN_METHOD(FailBool, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Base, kImage, "BridgeTests", "Base", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic);
    // Hook is not virtual in C++. It is this registration that carries kVortanMethodSlot, and
    // Derived registers its own Hook with the same flag, while Ping has only the public attribute
    // in both classes.
    VORTAN_METHOD(Hook, kVortanMethodSlot);
    VORTAN_METHOD(Make, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Derived, kImage, "BridgeTests", "Derived", kVortanTypeAttrPublic)
    VORTAN_METHOD(Ping, kVortanMethodAttrPublic);
    VORTAN_METHOD(Hook, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Leaf, kImage, "BridgeTests", "Leaf", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Outer, kImage, "BridgeTests", "Outer", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(Outer::Inner, Outer, "Inner", kVortanTypeAttrNestedPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Raiser, kImage, "BridgeTests", "Raiser", kVortanTypeAttrPublic)
    VORTAN_METHOD(Raise, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixException, kImage, "TavixEngine", "TavixException", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(CoroutineEnumerator, kImage, "BridgeTests", "CoroutineEnumerator", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
    VORTAN_FIELD(m_Frame, kVortanFieldAttrPrivate);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(get_Current, kVortanMethodSlot);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Engine::UnhandledExceptionHandler, kEngineImage, "TavixEngine", "UnhandledExceptionHandler",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(RegisterUECatcher, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Engine::StackTraceUtility, kEngineImage, "TavixEngine", "StackTraceUtility", kVortanTypeAttrPublic)
    VORTAN_METHOD(ExtractStackTrace, kVortanMethodAttrPublic);
    VORTAN_METHOD(PostprocessStacktrace, kVortanMethodAttrPublic);
    VORTAN_METHOD(ExtractStringFromExceptionInternal, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetProjectFolder, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::String* BridgeTests::Engine::StackTraceUtility::ExtractStackTrace()
{
    // The switch is tested before the string is made, so a throwing call produces no trace at all.
    if (s_ThrowInExtract)
        VortanThrow<System::InvalidOperationException>("no trace");
    return System::String::New(s_Trace);
}

System::String* BridgeTests::Engine::StackTraceUtility::PostprocessStacktrace(System::String* trace, bool)
{
    // Counted before the switches are looked at, so a call that throws still counts. If both
    // switches are set, the throw comes first and nothing is logged.
    ++s_PostprocessCalls;
    if (s_ThrowInPostprocess)
        VortanThrow<System::InvalidOperationException>("no postprocessing");
    if (s_LogInPostprocess)
        ScriptingLogException(VortanNew<System::Exception>(), 0, "inner: ");
    // The prefix proves that a trace went through this method: "at A" comes back as "stripped:at
    // A". The trace must not be null, and the unnamed bool has no influence on the result.
    return System::String::New(("stripped:" + trace->ToUtf8()).c_str());
}

void BridgeTests::Engine::StackTraceUtility::ExtractStringFromExceptionInternal(System::Object* exception,
                                                                                 System::String*& message,
                                                                                 System::String*& stackTrace)
{
    // Throwing here leaves both output references as the caller set them.
    if (s_ThrowInExtractString)
        VortanThrow<System::ArgumentException>("cannot format");
    // The cast is unchecked, so the caller must pass a System::Exception and not null.
    System::Exception* managed = static_cast<System::Exception*>(exception);
    // A null message stays null for the caller to see; otherwise the output is the whole ToString
    // text, not just the message.
    message = managed->get_Message() != nullptr ? managed->ToString() : nullptr;
    stackTrace = managed->get_StackTrace();
}

void BridgeTests::Engine::StackTraceUtility::SetProjectFolder(System::String*)
{
    ++s_ProjectFolderCalls;
}

// Shares the script name "BridgeProbe" with VRProbe below. The C++ names have to differ because
// both classes sit in the same C++ namespace.
VORTAN_CLASS_BEGIN(Engine::ProfilingProbe, kEngineImage, "TavixEngine.Profiling", "BridgeProbe", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Engine::VRProbe, kEngineImage, "TavixEngine.VR", "BridgeProbe", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

void BridgeTests::LinkBridgeTestClasses()
{
    (void)EngineComponent::StaticClass();
    (void)ApiComponent::StaticClass();
    (void)FragileObject::StaticClass();
    (void)Calculator::StaticClass();
    (void)Leaf::StaticClass();
    (void)Outer::Inner::StaticClass();
    (void)Raiser::StaticClass();
    (void)TavixException::StaticClass();
    (void)CoroutineEnumerator::StaticClass();
    (void)Engine::UnhandledExceptionHandler::StaticClass();
    (void)Engine::ProfilingProbe::StaticClass();
    (void)Engine::VRProbe::StaticClass();
}

// --- Members ----------------------------------------------------------------------------------------
int32_t EngineObject::GetInstanceID()
{
    return ScriptingObjectToNativeOrRaise(this)->GetInstanceID();
}

FragileObject::FragileObject()
{
    // The base class part is already built when this body runs, so m_Constructed holds 7 by the
    // time the exception leaves.
    VortanThrow<System::InvalidOperationException>("constructor refused");
}

void Point::Grow(float by)
{
    // Changes the receiver in place: (1, 2) grown by 0.5 becomes (1.5, 2.5). A call on a copy
    // would leave the source point as it was.
    x += by;
    y += by;
}

int32_t Calculator::Add(int32_t a, int32_t b)
{
    // The total gathers over calls while the return value covers one call: from 0, Add(2, 3)
    // returns 5, then Add(1, 1) returns 2 and m_Total is 7.
    m_Total += a + b;
    return a + b;
}

int32_t Calculator::Pick()
{
    // Tells this overload from the other one, which echoes its argument; a test should therefore
    // not pass -1 to that one.
    return -1;
}

int32_t Calculator::Pick(int32_t value)
{
    return value;
}

bool Calculator::IsPositive(float value)
{
    // Zero and NaN both give false.
    return value > 0.0f;
}

System::String* Calculator::Describe(bool flag, int32_t count, float scale, System::String* text,
                                     System::Object* other, Point point, System::ArrayOf<int32_t>* numbers, Mood mood,
                                     int64_t big, intptr_t pointer, int32_t& result)
{
    char buffer[256];
    // Null references print as words and a null array as length -1, so they differ from an empty
    // array's 0. For example true, 3, 1.5, "hi", null, (1, 2), four numbers, Angry, 9 and 5 give
    // "true 3 1.50 hi null 1.0,2.0 4 7 9 5", with result set to 4. Text beyond 255 characters is
    // cut off.
    std::snprintf(buffer, sizeof(buffer), "%s %d %.2f %s %s %.1f,%.1f %d %d %lld %ld", flag ? "true" : "false", count,
                  scale, text != nullptr ? text->ToUtf8().c_str() : "null", other != nullptr ? "object" : "null",
                  point.x, point.y, numbers != nullptr ? numbers->Length() : -1, static_cast<int>(mood),
                  static_cast<long long>(big), static_cast<long>(pointer));
    result = count + 1;
    return System::String::New(buffer);
}

bool Calculator::FailBool()
{
    VortanThrow<System::ArgumentException>("bad argument");
}

int32_t Base::Ping()
{
    // The lookup methods return distinct numbers, Ping 1 or 2, Hook 10 or 20 and Make 3, so the
    // result names the class whose method ran. Derived and Leaf declare no Make of their own.
    return 1;
}

int32_t Base::Hook()
{
    return 10;
}

int32_t Base::Make()
{
    return 3;
}

int32_t Derived::Ping()
{
    return 2;
}

int32_t Derived::Hook()
{
    return 20;
}

int32_t Raiser::Raise(int32_t kind, System::String* text)
{
    // A null text becomes an empty message, so the formatting cases can be used without one.
    const std::string message = text != nullptr ? text->ToUtf8() : std::string();
    switch (kind)
    {
    // The text goes in as an argument to "%s", so percent signs in it are not read as format
    // directives. A case without a return relies on its raiser not coming back; otherwise control
    // would run into the next case.
    case kOutOfRange: RaiseOutOfRangeException("%s", message.c_str());
    case kNull: RaiseNullException("%s", message.c_str());
    case kArgument: RaiseArgumentException("%s", message.c_str());
    case kInvalidOperation: RaiseInvalidOperationException("%s", message.c_str());
    case kInvalidCast: RaiseInvalidCastException("%s", message.c_str());
    case kEngine: RaiseEngineException("%s", message.c_str());
    case kArgumentNull: RaiseArgumentNullException(message.c_str());
    // Hands over the managed string itself, null included, instead of the converted message.
    case kNullObject: RaiseNullExceptionObject(text);
    case kNullIfNull: RaiseNullExceptionIfNull(static_cast<void*>(nullptr)); return 0;
    // 42 is not null, so the call is expected to hand it back, which makes the result 1; a changed
    // value would give 0.
    case kNotNullIfNull: return RaiseNullExceptionIfNull(static_cast<intptr_t>(42)) == 42 ? 1 : 0;
    case kLiteralFormat: RaiseInvalidOperationException("Type cannot be null.");
    default: return -1;
    }
}

// --- Coroutines -------------------------------------------------------------------------------------
namespace
{
using Handle = std::coroutine_handle<ScriptCoroutine::promise_type>;
}

void* ScriptCoroutine::promise_type::operator new(std::size_t bytes)
{
    void* frame = VortanCollectorAllocate(bytes, false); // scanned: locals may hold managed objects
    // The promise declares no fallback for a failed allocation, so the coroutine would build its
    // frame at whatever address is returned here, even null. Throwing prevents that.
    if (frame == nullptr)
        throw std::bad_alloc();
    return frame;
}

ScriptCoroutine ScriptCoroutine::promise_type::get_return_object()
{
    CoroutineEnumerator* enumerator = VortanNew<CoroutineEnumerator>();
    // The raw address is what MoveNext and get_Current turn back into a handle. The coroutine body
    // has not started yet, since initial_suspend holds it until the first MoveNext.
    enumerator->m_Frame = Handle::from_promise(*this).address();
    return ScriptCoroutine(enumerator);
}

bool CoroutineEnumerator::MoveNext()
{
    if (m_Frame == nullptr)
        return false;
    Handle handle = Handle::from_address(m_Frame);
    // Resuming a coroutine at its final suspend point is undefined, so a finished one answers
    // false here. A body that yields once gives true, then false after running to its end, then
    // false from this check.
    if (handle.done())
        return false;
    handle.resume();
    // An exception in the body does not leave resume: unhandled_exception stores it in the
    // promise, and it is passed on to the caller from here.
    if (handle.promise().failure)
    {
        // Held in a local because the promise's reference is cleared and the frame pointer dropped
        // before the rethrow.
        std::exception_ptr failure = handle.promise().failure;
        handle.promise().failure = nullptr;
        m_Frame = nullptr; // a failed coroutine does not resume again
        std::rethrow_exception(failure);
    }
    return !handle.done();
}

System::Object* CoroutineEnumerator::get_Current()
{
    // Null before the first MoveNext and after a failure. After a normal end the frame is still
    // set, so the last yielded value remains readable.
    return m_Frame != nullptr ? Handle::from_address(m_Frame).promise().current : nullptr;
}

void CoroutineEnumerator::Reset()
{
    VortanThrow<System::NotSupportedException>("coroutines cannot be reset");
}

void Engine::UnhandledExceptionHandler::RegisterUECatcher()
{
    ++s_Calls;
}

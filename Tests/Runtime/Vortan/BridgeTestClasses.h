#pragma once

#include <atomic>
#include <coroutine>
#include <exception>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

// Script classes of the test images, written the way the script layer writes its classes:
// "BridgeTests.dll" (engine-API stand-ins, script classes, the engine exception class) and a few
// classes of "TavixEngine.dll" that the bridge looks up by fixed names.
namespace BridgeTests
{
constexpr const char* kImage = "BridgeTests.dll";
constexpr const char* kEngineImage = "TavixEngine.dll";

// "TavixEngine.Object" and "TavixEngine.Component", the engine-API roots as the engine assembly
// declares them: the native pointer is the first field and has no initializer, since the engine fills
// it before the constructor runs.
class ApiObject : public System::Object
{
    VORTAN_CLASS(ApiObject, System::Object)

public:
    void* m_CachedPtr;
};

class ApiComponent : public ApiObject
{
    VORTAN_CLASS(ApiComponent, ApiObject)
};

// An engine-API wrapper class of the test image.
class EngineObject : public ApiObject
{
    VORTAN_CLASS(EngineObject, ApiObject)

public:
    // An internal call on the receiver: raises for a destroyed object.
    int32_t GetInstanceID();

    int32_t m_Constructed = 7;
};

class EngineComponent : public EngineObject
{
    VORTAN_CLASS(EngineComponent, EngineObject)
};

// "TavixEngine.VortanBehaviour": the class script behaviours derive from (registered with the
// AddComponent tests).
class CoreBehaviour : public EngineComponent
{
    VORTAN_CLASS(CoreBehaviour, EngineComponent)
};

// Its constructor throws.
class FragileObject : public EngineObject
{
    VORTAN_CLASS(FragileObject, EngineObject)

public:
    FragileObject();
};

struct Point
{
    VORTAN_STRUCT(Point)

    void Grow(float by);
    float x;
    float y;
};

enum class Mood : int32_t
{
    Calm = 1,
    Angry = 7,
};

class Calculator : public System::Object
{
    VORTAN_CLASS(Calculator, System::Object)

public:
    int32_t Add(int32_t a, int32_t b);
    int32_t Pick();
    int32_t Pick(int32_t value);
    static bool IsPositive(float value);
    // Every argument kind the engine passes, formatted into one text; writes count + 1 to result.
    System::String* Describe(bool flag, int32_t count, float scale, System::String* text, System::Object* other,
                             Point point, System::ArrayOf<int32_t>* numbers, Mood mood, int64_t big, intptr_t pointer,
                             int32_t& result);
    bool FailBool();
    int32_t m_Total;
};

// Lookup rules: Derived hides Base's instance Ping with a static one; Leaf overrides nothing.
class Base : public System::Object
{
    VORTAN_CLASS(Base, System::Object)

public:
    int32_t Ping();
    int32_t Hook();
    static int32_t Make();
};

class Derived : public Base
{
    VORTAN_CLASS(Derived, Base)

public:
    static int32_t Ping();
    int32_t Hook();
};

class Leaf : public Derived
{
    VORTAN_CLASS(Leaf, Derived)
};

class Outer : public System::Object
{
    VORTAN_CLASS(Outer, System::Object)

public:
    class Inner : public System::Object
    {
        VORTAN_CLASS(Inner, System::Object)
    };
};

// Stands in for internal calls that raise through the engine's raisers.
class Raiser : public System::Object
{
    VORTAN_CLASS(Raiser, System::Object)

public:
    enum Kind : int32_t
    {
        kOutOfRange,
        kNull,
        kArgument,
        kInvalidOperation,
        kInvalidCast,
        kEngine,
        kArgumentNull,
        kNullObject,
        kNullIfNull,
        kNotNullIfNull,
        kLiteralFormat,
    };
    static int32_t Raise(int32_t kind, System::String* text);
};

// The engine exception class, in the first image of the manager's table.
class TavixException : public System::Exception
{
    VORTAN_CLASS(TavixException, System::Exception)
};

// A script coroutine's enumerator: MoveNext resumes the C++20 coroutine, whose frame lives in collector
// memory and is kept alive by this object.
class CoroutineEnumerator : public System::Object
{
    VORTAN_CLASS(CoroutineEnumerator, System::Object)

public:
    bool MoveNext();
    System::Object* get_Current();
    void Reset();

    void* m_Frame; // the coroutine frame (collector memory)
};

// The return type of a script coroutine: yields managed objects.
class ScriptCoroutine
{
public:
    struct promise_type
    {
        System::Object* current = nullptr;
        std::exception_ptr failure;

        static void* operator new(std::size_t bytes);
        static void operator delete(void*) {} // the collector reclaims the frame

        ScriptCoroutine get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(System::Object* value)
        {
            current = value;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };

    explicit ScriptCoroutine(CoroutineEnumerator* enumerator) : m_Enumerator(enumerator) {}
    CoroutineEnumerator* Enumerator() const { return m_Enumerator; }

private:
    CoroutineEnumerator* m_Enumerator;
};

namespace Engine
{
// "TavixEngine.UnhandledExceptionHandler" as the manager's load invokes it.
class UnhandledExceptionHandler : public System::Object
{
    VORTAN_CLASS(UnhandledExceptionHandler, System::Object)

public:
    static void RegisterUECatcher();
    static inline std::atomic<int> s_Calls{0};
};

// "TavixEngine.StackTraceUtility" as the log's stack traces use it. Test switches make each method throw
// or answer null; the counters count the calls.
class StackTraceUtility : public System::Object
{
    VORTAN_CLASS(StackTraceUtility, System::Object)

public:
    static System::String* ExtractStackTrace();
    static System::String* PostprocessStacktrace(System::String* trace, bool stripEngineInternalInformation);
    static void ExtractStringFromExceptionInternal(System::Object* exception, System::String*& message,
                                                   System::String*& stackTrace);
    static void SetProjectFolder(System::String* folder);

    static inline bool s_ThrowInExtract = false;
    static inline bool s_ThrowInPostprocess = false;
    static inline bool s_ThrowInExtractString = false;
    static inline bool s_LogInPostprocess = false; // logs an exception entry from inside the call
    static inline const char* s_Trace = "  at Game.Player.Update ()\n";
    static inline std::atomic<int> s_PostprocessCalls{0};
    static inline std::atomic<int> s_ProjectFolderCalls{0};
};

// One simple name in two engine namespaces: the namespace order decides.
class ProfilingProbe : public System::Object
{
    VORTAN_CLASS(ProfilingProbe, System::Object)
};
class VRProbe : public System::Object
{
    VORTAN_CLASS(VRProbe, System::Object)
};
} // namespace Engine
} // namespace BridgeTests

VORTAN_DECLARE_ENUM(BridgeTests::Mood)

namespace BridgeTests
{
// Keeps every test class in the link.
void LinkBridgeTestClasses();
} // namespace BridgeTests

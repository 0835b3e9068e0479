/*
 * Declares the managed classes, struct and enum that the runtime tests work on, together with a
 * helper that turns a raised managed exception into its class. Between them the types cover
 * inheritance, attributes, value types, nesting, finalizers, an interface and a wide range of
 * field kinds. The declarations pair with the registration blocks in the source file, which name
 * the same members, so the two have to change together.
 */
#pragma once

#include <atomic>
#include <thread>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

// Script classes of the test image "ScriptRuntimeTests.dll", written the way the script layer writes
// its classes.
namespace RuntimeTests
{
constexpr const char* kImage = "ScriptRuntimeTests.dll";

// Runs the call and answers the class of the managed exception it raised (null when none).
template <class F>
VortanClass* RaisedBy(F call)
{
    // Just managed exceptions are turned into an answer; any other C++ exception passes through to
    // the caller.
    try
    {
        call();
    }
    catch (const VortanManagedException& caught)
    {
        return VortanApiObjectGetClass(caught.Object());
    }
    return nullptr;
}

class TagAttribute : public System::Attribute
{
    VORTAN_CLASS(TagAttribute, System::Attribute)
};

class Counter : public System::Object
{
    VORTAN_CLASS(Counter, System::Object)

public:
    int32_t Add(int32_t amount);
    System::String* Describe();
    void Fail(System::String* message);
    bool Choose(bool flag, int64_t when, double scale);
    static int32_t Twice(int32_t value);
    static void Swap(int32_t& a, int32_t& b);

    void* m_Native;   // filled by engine code before the constructor runs
    int32_t m_Count;
    // The one instance field here with an initialiser, so a value of 2.5 shows that the C++
    // constructor ran.
    float m_Speed = 2.5f;
    System::String* m_Label;
    static inline int32_t s_Made = 0;
};

// Inherits Counter's fields and redeclares Describe, which hides the base method for direct C++
// calls.
class LoudCounter : public Counter
{
    VORTAN_CLASS(LoudCounter, Counter)

public:
    System::String* Describe();
    int32_t m_Volume;
};

struct Point
{
    VORTAN_STRUCT(Point)

    float Length2();
    void Scale(float factor);

    float x;
    float y;
};

// The values are neither zero-based nor consecutive, so position and value can't be confused:
// Angry is second but has the value 7, and a zeroed field matches no enumerator.
enum class Mood : int32_t
{
    Calm = 1,
    Angry = 7,
};

class Finalizable : public System::Object
{
    VORTAN_CLASS(Finalizable, System::Object)

public:
    void Finalize();
    int32_t m_Payload;
    // Atomic because finalizers may run on another thread than the one reading the results. The
    // thread id below is a plain value, so it has to be set before the runtime starts, as the test
    // environment does.
    static inline std::atomic<int> s_Finalized{0};
    static inline std::atomic<bool> s_OnOtherThread{false};
    static inline std::thread::id s_MainThread;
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

// Counts down from m_Left, yielding boxed values through the enumerator interface.
class Countdown : public System::Object
{
    VORTAN_CLASS(Countdown, System::Object)

public:
    bool MoveNext();
    System::Object* get_Current();
    void Reset();
    int32_t m_Left;
    int32_t m_Current;
};

// Gathers fields of many kinds in one object: integers of each width, floating point, text, a
// struct held by value, an enum, references, arrays, generic collections, a raw pointer and a
// static reference.
class Holder : public System::Object
{
    VORTAN_CLASS(Holder, System::Object)

public:
    bool m_Flag;
    char16_t m_Letter;
    int8_t m_Tiny;
    uint8_t m_Byte;
    int16_t m_Short;
    uint16_t m_UShort;
    int32_t m_Int;
    uint32_t m_UInt;
    int64_t m_Long;
    uint64_t m_ULong;
    float m_Float;
    double m_Double;
    System::String* m_Text;
    Point m_Point;
    Mood m_Mood;
    Counter* m_Counter;
    System::Object* m_Anything;
    System::ArrayOf<int32_t>* m_Numbers;
    System::ArrayOf<Counter*>* m_Counters;
    System::Collections::Generic::List<Counter*>* m_List;
    System::Collections::Generic::Dictionary<System::String*, int32_t>* m_Table;
    void* m_Handle;
    static inline Counter* s_Shared = nullptr;
};
} // namespace RuntimeTests

VORTAN_DECLARE_ENUM(RuntimeTests::Mood)

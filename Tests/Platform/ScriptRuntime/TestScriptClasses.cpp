/*
 * Registers the test image's classes with the script runtime and supplies their method bodies. The
 * macro blocks tell the runtime the names, flags, fields, attributes and method slots that the C++
 * declarations alone don't carry, so a member added to a class has to be listed here too before
 * scripts or reflection can find it. The bodies below are small and predictable, so that a test
 * can tell from the result which method ran and whether its arguments arrived whole.
 */
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

#include <string>

using namespace RuntimeTests;

VORTAN_CLASS_BEGIN(TagAttribute, kImage, "RuntimeTests", "TagAttribute", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Counter, kImage, "RuntimeTests", "Counter", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_CLASS_ATTRIBUTE(TagAttribute);
    // Counter carries TagAttribute twice, once bare and once with arguments of five kinds: a
    // negative integer, a float, a string, a class and a bool.
    VORTAN_CLASS_ATTRIBUTE(TagAttribute, -100, 2.5f, "display", LoudCounter::StaticClass(), true);
    VORTAN_FIELD(m_Native, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Count, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Speed, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPrivate, TagAttribute);
    // Names m_Label a second time to attach a TagAttribute with an argument; the line above lists
    // the bare attribute type.
    VORTAN_FIELD_ATTRIBUTE(m_Label, TagAttribute, "formerLabel");
    VORTAN_STATIC_FIELD(s_Made, kVortanFieldAttrPublic);
    VORTAN_METHOD(Add, kVortanMethodAttrPublic);
    VORTAN_METHOD(Describe, kVortanMethodSlot, TagAttribute);
    VORTAN_METHOD(Fail, kVortanMethodAttrPublic);
    VORTAN_METHOD(Choose, kVortanMethodAttrPublic);
    VORTAN_METHOD(Twice, kVortanMethodAttrPublic);
    VORTAN_METHOD(Swap, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(LoudCounter, kImage, "RuntimeTests", "LoudCounter", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Volume, kVortanFieldAttrPublic);
    // Describe is not declared virtual in C++. Counter and LoudCounter both register it as a slot
    // under the same name, and that is what relates the two for the runtime.
    VORTAN_METHOD(Describe, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Point, kImage, "RuntimeTests", "Point", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(x, kVortanFieldAttrPublic);
    VORTAN_FIELD(y, kVortanFieldAttrPublic);
    VORTAN_METHOD(Length2, kVortanMethodAttrPublic);
    VORTAN_METHOD(Scale, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_ENUM_BEGIN(Mood, kImage, "RuntimeTests", "Mood", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Calm);
    VORTAN_ENUM_VALUE(Angry);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(Finalizable, kImage, "RuntimeTests", "Finalizable", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Payload, kVortanFieldAttrPublic);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Outer, kImage, "RuntimeTests", "Outer", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(Outer::Inner, Outer, "Inner", kVortanTypeAttrNestedPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Countdown, kImage, "RuntimeTests", "Countdown", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(System::Collections::IEnumerator);
    VORTAN_FIELD(m_Left, kVortanFieldAttrPublic);
    VORTAN_METHOD(MoveNext, kVortanMethodSlot);
    VORTAN_METHOD(get_Current, kVortanMethodSlot);
    VORTAN_METHOD(Reset, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Holder, kImage, "RuntimeTests", "Holder", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Flag, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Letter, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Tiny, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Byte, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Short, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_UShort, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Int, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_UInt, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Long, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_ULong, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Float, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Double, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Text, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Point, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Mood, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Counter, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Anything, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Numbers, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Counters, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_List, kVortanFieldAttrPublic);
    // The one field here that adds the not-serialized flag to public access.
    VORTAN_FIELD(m_Table, kVortanFieldAttrPublic | kVortanFieldAttrNotSerialized);
    VORTAN_FIELD(m_Handle, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Shared, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

int32_t Counter::Add(int32_t amount)
{
    m_Count += amount;
    return m_Count;
}

System::String* Counter::Describe()
{
    return System::String::New(("counter " + std::to_string(m_Count)).c_str());
}

void Counter::Fail(System::String* message)
{
    // A null message is replaced before ToUtf8 could be called on it. The converted text is a
    // temporary that lives until the throwing call ends.
    VortanThrow<System::InvalidOperationException>(message != nullptr ? message->ToUtf8().c_str() : "");
}

bool Counter::Choose(bool flag, int64_t when, double scale)
{
    // True for a single combination, so an argument that is shifted or cut short shows up as
    // false. 1 << 40 is 1099511627776, which doesn't fit in 32 bits, and 0.5 is exact in binary,
    // so comparing with == is sound.
    return flag && when == (int64_t(1) << 40) && scale == 0.5;
}

int32_t Counter::Twice(int32_t value)
{
    return value * 2;
}

void Counter::Swap(int32_t& a, int32_t& b)
{
    // The old value of a must be saved before it is overwritten: with a = 3 and b = 5, the
    // caller's variables end as 5 and 3.
    const int32_t first = a;
    a = b;
    b = first;
}

System::String* LoudCounter::Describe()
{
    // The product shows that both the inherited and the own field were read: count 3 and volume 4
    // give "LOUD 12".
    return System::String::New(("LOUD " + std::to_string(m_Count * m_Volume)).c_str());
}

float Point::Length2()
{
    // The squared length, with no root taken: (3, 4) gives 25.
    return x * x + y * y;
}

void Point::Scale(float factor)
{
    // Changes the struct it is called on, so a call on a copy leaves the source as it was.
    x *= factor;
    y *= factor;
}

void Finalizable::Finalize()
{
    // The flag is sticky: one finalizer on another thread sets it, and later ones on the main
    // thread don't clear it. It is set before the count rises, so whoever sees the new count also
    // sees the flag.
    if (std::this_thread::get_id() != s_MainThread)
        s_OnOtherThread = true;
    ++s_Finalized;
}

bool Countdown::MoveNext()
{
    if (m_Left <= 0)
        return false;
    // Yields the value before the decrement: m_Left = 2 gives 2, then 1, then false. The failing
    // call leaves m_Current at the last value yielded.
    m_Current = m_Left--;
    return true;
}

System::Object* Countdown::get_Current()
{
    return VortanBoxValue(m_Current);
}

void Countdown::Reset()
{
    m_Left = 0;
}

#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"

// Managed dispatch answered from the classes' tables gives what the search by name gives: overrides
// inherited through a class that adds none, a same-named method that is not marked virtual, classes
// outside the declaring class's family, and the override's own frame while it runs.
namespace DispatchTests
{
constexpr const char* kImage = "DispatchTests.dll";

class Shape : public System::Object
{
    VORTAN_CLASS(Shape, System::Object)

public:
    int32_t Sides() { return 0; }
    System::String* Trace() { return System::String::New("shape"); }
};

class Square : public Shape
{
    VORTAN_CLASS(Square, Shape)

public:
    int32_t Sides() { return 4; }
    System::String* Trace() { return VortanCurrentStackTrace(); }
};

// Adds nothing: Square's overrides serve it.
class Tile : public Square
{
    VORTAN_CLASS(Tile, Square)
};

// Registers a method of the same name and parameters without the virtual flag.
class Blob : public Shape
{
    VORTAN_CLASS(Blob, Shape)

public:
    int32_t Sides() { return 7; }
};

// Outside the family, with a method of the same name.
class Fence : public System::Object
{
    VORTAN_CLASS(Fence, System::Object)

public:
    int32_t Sides() { return 2; }
};
} // namespace DispatchTests

using namespace DispatchTests;

VORTAN_CLASS_BEGIN(Shape, kImage, "DispatchTests", "Shape", kVortanTypeAttrPublic)
    VORTAN_METHOD(Sides, kVortanMethodSlot);
    VORTAN_METHOD(Trace, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Square, kImage, "DispatchTests", "Square", kVortanTypeAttrPublic)
    VORTAN_METHOD(Sides, kVortanMethodSlot);
    VORTAN_METHOD(Trace, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Tile, kImage, "DispatchTests", "Tile", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Blob, kImage, "DispatchTests", "Blob", kVortanTypeAttrPublic)
    VORTAN_METHOD(Sides, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Fence, kImage, "DispatchTests", "Fence", kVortanTypeAttrPublic)
    VORTAN_METHOD(Sides, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
VortanMethod* SidesOf(VortanClass* klass)
{
    return VortanApiClassGetMethodFromName(klass, "Sides", 0);
}
} // namespace

TEST(Dispatch, TablesAnswerAsTheSearchByName)
{
    VortanMethod* declared = SidesOf(Shape::StaticClass());
    ASSERT_NE(declared, nullptr);
    struct Case
    {
        Shape* object;
        int32_t sides;
        VortanClass* implementer;
    };
    const Case cases[] = {
        {VortanNew<Shape>(), 0, Shape::StaticClass()},
        {VortanNew<Square>(), 4, Square::StaticClass()},
        {VortanNew<Tile>(), 4, Square::StaticClass()},
        {VortanNew<Blob>(), 7, Blob::StaticClass()},
    };
    // Twice: the first call fills the table entry, the second reads it.
    for (int round = 0; round < 2; ++round)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.object->m_VortanClass->name) + " round " + std::to_string(round));
            EXPECT_EQ(VortanCallVirtual<&Shape::Sides>(c.object), c.sides);
            EXPECT_EQ(VortanApiObjectGetVirtualMethod(c.object, declared), SidesOf(c.implementer));
        }
    }

    // A class outside the family has no entry for the method: the search by name answers.
    Fence* fence = VortanNew<Fence>();
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(VortanApiObjectGetVirtualMethod(fence, declared), SidesOf(Fence::StaticClass()));
}

TEST(Dispatch, TheOverrideRunsInItsOwnFrame)
{
    Shape* square = VortanNew<Square>();
    for (int round = 0; round < 2; ++round)
    {
        const std::string trace = VortanCallVirtual<&Shape::Trace>(square)->ToUtf8();
        EXPECT_NE(trace.find("DispatchTests.Square.Trace"), std::string::npos) << trace;
    }
    EXPECT_EQ(VortanCallVirtual<&Shape::Trace>(VortanNew<Shape>())->ToUtf8(), "shape");
}

// A call site keeps the answer for one receiver class: receivers of other classes in turn (a value
// type's box, whose method runs on the data inside it, an override, the declared method itself) each
// get their own class's method, the first time and when they come back.
TEST(Dispatch, ASiteAnswersEachReceiverByItsOwnClass)
{
    struct Case
    {
        System::Object* object;
        const char* text;
    };
    const Case cases[] = {
        {VortanBoxValue(2.5f), "2.5"},
        {VortanNew<Shape>(), "DispatchTests.Shape"},
        {System::String::New("text"), "text"},
        {VortanBoxValue(7), "7"},
        {VortanNew<Square>(), "DispatchTests.Square"},
    };
    for (int round = 0; round < 2; ++round)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.text) + " round " + std::to_string(round));
            EXPECT_EQ(VortanCallVirtual<&System::Object::ToString>(c.object)->ToUtf8(), c.text);
            EXPECT_EQ(VortanCallVirtual<&System::Object::ToString>(c.object)->ToUtf8(), c.text) << "kept";
        }
    }
}

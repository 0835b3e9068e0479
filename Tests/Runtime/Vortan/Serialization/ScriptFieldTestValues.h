/*
 * Builds the sample object for the field tests and turns script strings into std::string for
 * comparing. MakeFilled picks values that a wrong width, sign or order would visibly change, and
 * mixes null with set references. It leaves m_Wrapped, m_Map, m_Self and the static field
 * untouched, so a test that needs them must set them itself.
 */
#pragma once

#include <limits>
#include <string>

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.h"

namespace FieldTests
{
inline std::string Utf8(System::String* string)
{
    // The characters are copied, so the result does not depend on the converted buffer staying
    // alive. The copy ends at the first zero byte.
    return std::string(ScriptingStringToUtf8(string).c_str());
}

// Every field of Everything set to a value unlike its default (references to asset).
inline Everything* MakeFilled(TextAsset* asset)
{
    Everything* e = VortanNew<Everything>();
    e->m_Bool = true;
    e->m_Char = u'Ж';
    e->m_SInt8 = -7;
    e->m_UInt8 = 250;
    e->m_SInt16 = -30000;
    e->m_UInt16 = 60000;
    e->m_SInt32 = -123456789;
    e->m_UInt32 = 4000000000u;
    e->m_SInt64 = -1234567890123LL;
    // Above the int64_t maximum of about 9.22e18; taken as signed it would become
    // -446744073709551616.
    e->m_UInt64 = 18000000000000000000ull;
    // NaN is unequal even to itself, so a check after a round trip needs isnan or a bit
    // comparison, not ==.
    e->m_Float = std::numeric_limits<float>::quiet_NaN();
    e->m_Double = -std::numeric_limits<double>::infinity();
    // Five characters but seven UTF-8 bytes, as ü and ß take two each, so mixing up the two
    // lengths shows.
    e->m_String = System::String::New("grüße");
    e->m_Level = Level::High;
    e->m_Tiny = Tiny::B;
    e->m_Huge = Huge::Big;
    e->m_Vector2 = {1, 2};
    e->m_Vector3 = {3, 4, 5};
    e->m_Vector4 = {6, 7, 8, 9};
    e->m_Quaternion = {0.5f, 0.5f, 0.5f, 0.5f};
    e->m_Rect = {10, 20, 30, 40};
    e->m_Color = {0.1f, 0.2f, 0.3f, 1};
    e->m_Color32 = {1, 2, 3, 4};
    e->m_LayerMask.m_Mask = 0x55;
    e->m_Bounds = {{1, 2, 3}, {4, 5, 6}};
    // Walks the matrix as sixteen consecutive floats from m00, which relies on its members lying
    // without gaps. The values 1 to 16 all differ, so swapped elements are noticed.
    float* matrix = &e->m_Matrix.m00;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    e->m_Object = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(asset));
    e->m_Probe = nullptr;
    e->m_Leaf = VortanNew<Leaf>();
    e->m_Leaf->m_Value = 77;
    e->m_Leaf->m_Label = System::String::New("leaf");
    e->m_Leaf->m_Spot = {2.5f, -3};
    e->m_Spot = {9.5f, 11};
    e->m_Ints = System::ArrayOf<int32_t>::New(3);
    for (int i = 0; i < 3; ++i)
        e->m_Ints->Data()[i] = 100 + i;
    e->m_Bools = System::ArrayOf<bool>::New(2);
    e->m_Bools->Data()[0] = true;
    e->m_Bools->Data()[1] = false;
    e->m_Bytes = System::ArrayOf<uint8_t>::New(5);
    for (int i = 0; i < 5; ++i)
        e->m_Bytes->Data()[i] = static_cast<uint8_t>(i * 3);
    e->m_Strings = System::ArrayOf<System::String*>::New(3);
    e->m_Strings->Data()[0] = System::String::New("a");
    // A null between two real strings checks that an empty slot does not shift its neighbours.
    e->m_Strings->Data()[1] = nullptr;
    e->m_Strings->Data()[2] = System::String::New("ccc");
    e->m_Matrices = System::ArrayOf<TavixEngine::Matrix4x4>::New(1);
    e->m_Matrices->Data()[0] = e->m_Matrix;
    e->m_Points = System::ArrayOf<TavixEngine::Vector3>::New(2);
    e->m_Points->Data()[0] = {1, 1, 1};
    e->m_Points->Data()[1] = {2, 2, 2};
    e->m_Floats = System::Collections::Generic::List<float>::New();
    e->m_Floats->Add(1.5f);
    e->m_Floats->Add(2.5f);
    e->m_Leaves = System::ArrayOf<Leaf*>::New(2);
    e->m_Leaves->Data()[0] = VortanNew<Leaf>();
    e->m_Leaves->Data()[0]->m_Value = 1;
    e->m_Leaves->Data()[1] = nullptr;
    e->m_Spots = System::Collections::Generic::List<Spot>::New();
    e->m_Spots->Add({1.0f, 2});
    e->m_Objects = System::ArrayOf<TavixEngine::Object*>::New(2);
    // The same object as m_Object, so one asset is referenced from two places.
    e->m_Objects->Data()[0] = e->m_Object;
    e->m_Objects->Data()[1] = nullptr;
    // The values 1 to 3 go into fields that are left out, and only the 4 in m_Marked belongs in
    // the stream.
    e->m_ReadOnly = 1;
    e->m_NotSerialized = 2;
    e->m_Private = 3;
    e->m_Marked = 4;
    return e;
}
} // namespace FieldTests

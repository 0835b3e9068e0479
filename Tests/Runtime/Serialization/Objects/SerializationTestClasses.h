/*
 * Defines objects whose stored fields cover scalars, a nested struct, a string, arrays, a raw
 * blob, streaming info and references. SerializedSample also keeps two counters outside its
 * Transfer, which let a test see that the load callbacks ran. SerializedOther shares the base but
 * adds no fields, and the registration function has to be called to register the two classes.
 */
#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/StreamingInfo.h"

// A struct field with a version of its own.
struct SampleSpan
{
    int16_t first = 0;
    double length = 0.0;

    static const char* GetTypeString() { return "SampleSpan"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // This version belongs to the nested struct alone. The sample that contains it sets 3 for
        // itself.
        transfer.SetVersion(2);
        transfer.Transfer(first, "first");
        transfer.Transfer(length, "length");
    }
};

// Every kind of field the back-ends know, in an order that needs padding.
class SerializedSample : public NamedObject
{
    TAVIX_DECLARE_OBJECT(SerializedSample, NamedObject)
    TAVIX_DECLARE_TRANSFER(SerializedSample)

public:
    SerializedSample(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    // Counts calls instead of repairing anything, so a test can tell one call from two.
    void CheckConsistency() override { ++m_ConsistencyChecks; }
    void OnAfterLoad(unsigned modeFlags) override { m_LastAfterLoadMode = static_cast<int>(modeFlags); }

    bool m_Flag = false;
    int8_t m_Tiny = 0;
    uint16_t m_Small = 0;
    int32_t m_Count = 0;
    int64_t m_Big = 0;
    float m_Ratio = 0.0f;
    SampleSpan m_Span;
    core::string m_Label;
    dynamic_array<int> m_Numbers{MemoryLabel::Test};
    dynamic_array<Vector3f> m_Points{MemoryLabel::Test};
    dynamic_array<uint8_t> m_Blob{MemoryLabel::Test};
    StreamingInfo m_StreamData;
    PPtr<Object> m_Owned;  // followed when collecting
    PPtr<Object> m_Plain;  // not followed
    dynamic_array<PPtr<Object>> m_Children{MemoryLabel::Test}; // followed

    // Not stored.
    int m_ConsistencyChecks = 0;
    // Stays -1 until OnAfterLoad runs, which tells "not called" apart from a call with mode flags
    // 0.
    int m_LastAfterLoadMode = -1;
};

// Another class with the same base, for type mismatches.
class SerializedOther : public NamedObject
{
    TAVIX_DECLARE_OBJECT(SerializedOther, NamedObject)

public:
    SerializedOther(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// The two ids must differ, because both classes share a base and the id is what tells them apart.
constexpr int kSerializedSampleClassID = 9101;
constexpr int kSerializedOtherClassID = 9102;

void RegisterSerializationTestClasses();

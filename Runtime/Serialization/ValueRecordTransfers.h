#pragma once

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/BitField.h"
#include "Runtime/Serialization/RecordTransfers.h"

// The common value types as nested records, for every binary back-end and JSON alike: a type tree
// declares the record under the type's stored name, the stream forms hold the members in place.

// The type-tree flag the common forms of two-float and colour values carry.
constexpr TransferMetaFlags kValueTypeTransferMetaFlag = 0x200000;

template <class TransferFunction>
void TransferVector2Value(TransferFunction& transfer, Vector2f& value, const char* name)
{
    TransferNestedRecord(transfer, name, "Vector2f", &value, kValueTypeTransferMetaFlag, [&](auto& t) {
        t.Transfer(value.x, "x");
        t.Transfer(value.y, "y");
    });
}

template <class TransferFunction>
void TransferVector3Value(TransferFunction& transfer, Vector3f& value, const char* name)
{
    TransferNestedRecord(transfer, name, "Vector3f", &value, kValueTypeTransferMetaFlag, [&](auto& t) {
        t.Transfer(value.x, "x");
        t.Transfer(value.y, "y");
        t.Transfer(value.z, "z");
    });
}

template <class TransferFunction>
void TransferVector4Value(TransferFunction& transfer, Vector4f& value, const char* name)
{
    TransferNestedRecord(transfer, name, "Vector4f", &value, kValueTypeTransferMetaFlag, [&](auto& t) {
        t.Transfer(value.x, "x");
        t.Transfer(value.y, "y");
        t.Transfer(value.z, "z");
        t.Transfer(value.w, "w");
    });
}

template <class TransferFunction>
void TransferColorValue(TransferFunction& transfer, ColorRGBAf& value, const char* name)
{
    TransferNestedRecord(transfer, name, "ColorRGBA", &value, kValueTypeTransferMetaFlag, [&](auto& t) {
        t.Transfer(value.r, "r");
        t.Transfer(value.g, "g");
        t.Transfer(value.b, "b");
        t.Transfer(value.a, "a");
    });
}

// Class version 2.
template <class TransferFunction>
void TransferRectValue(TransferFunction& transfer, Rectf& value, const char* name)
{
    TransferNestedRecord(transfer, name, "Rectf", &value, kNoTransferMetaFlags, [&](auto& t) {
        TransferClassVersion(t, 2);
        t.Transfer(value.x, "x");
        t.Transfer(value.y, "y");
        t.Transfer(value.width, "width");
        t.Transfer(value.height, "height");
    });
}

// Class version 2: "m_Bits" as one "unsigned int".
template <class TransferFunction>
void TransferBitFieldValue(TransferFunction& transfer, BitField& value, const char* name)
{
    TransferNestedRecord(transfer, name, "BitField", &value, kNoTransferMetaFlags, [&](auto& t) {
        TransferClassVersion(t, 2);
        t.Transfer(value.m_Bits, "m_Bits");
    });
}

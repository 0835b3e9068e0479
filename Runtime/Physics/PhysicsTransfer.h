#pragma once

#include <type_traits>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/TransformFieldTransfer.h"
#include "Runtime/Serialization/RecordTransfers.h"

// The stored Vector3f fields of the physics classes carry this type-tree node flag.
constexpr TransferMetaFlags kPhysicsVector3NodeFlag = 0x200000;

// A Vector3f field ("x", "y", "z" floats) in every back-end, JSON included.
template <class TransferFunction>
void TransferPhysicsVector3(TransferFunction& transfer, Vector3f& value, const char* name)
{
    if constexpr (kIsJsonTransfer<TransferFunction>)
    {
        transfer.Transfer(value, name);
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "Vector3f", &value, kPhysicsVector3NodeFlag);
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
        transfer.EndTransfer();
    }
    else
    {
        TransferFloatComponents(transfer, value, name, "Vector3f");
    }
}

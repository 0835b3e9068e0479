/*
 * Passes a ValueArray's counts and arrays through a transfer backend, using one template body for
 * all backends and instantiating it explicitly at the end.
 */
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"

namespace gaitmor
{
template <class TransferFunction>
void TransferValueArray(TransferFunction& transfer, ValueArray& values, memory::Allocator& allocator)
{
    // A compile-time branch, so the array transfers below are not even instantiated for the
    // remapper.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        return; // values only
    }
    else
    {
        TransferBlobArray(transfer, values.m_PositionCount, values.m_PositionValues, "m_PositionValues", &allocator);
        TransferBlobArray(transfer, values.m_QuaternionCount, values.m_QuaternionValues, "m_QuaternionValues", &allocator);
        TransferBlobArray(transfer, values.m_ScaleCount, values.m_ScaleValues, "m_ScaleValues", &allocator);
        TransferBlobArray(transfer, values.m_FloatCount, values.m_FloatValues, "m_FloatValues", &allocator);
        TransferBlobArray(transfer, values.m_IntCount, values.m_IntValues, "m_IntValues", &allocator);
        TransferBlobArray(transfer, values.m_BoolCount, values.m_BoolValues, "m_BoolValues", &allocator);
        TransferAlign(transfer);
    }
}

// The template's body is visible in this source file alone, so a backend absent from the list
// would fail at link time. Arg is unused.
#define TAVIX_INSTANTIATE_VALUE_ARRAY(Arg, Backend) \
    template void TransferValueArray(Backend& transfer, ValueArray& values, memory::Allocator& allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_VALUE_ARRAY, 0)
} // namespace gaitmor

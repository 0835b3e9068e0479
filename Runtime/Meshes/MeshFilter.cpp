/*
 * Registers MeshFilter under class ID 33 and transfers the base component's fields first, then the
 * mesh reference, in regular and JSON form.
 */
#include "Runtime/Meshes/MeshFilter.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(MeshFilter, 33)

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

TAVIX_IMPLEMENT_TRANSFER(MeshFilter)
TAVIX_IMPLEMENT_JSON_TRANSFER(MeshFilter)

/*
 * Stores the reference to a camera's own sky material and runs it through serialization together
 * with the behaviour's data.
 */
#include "Runtime/Cameras/CameraSkyboxOverride.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(CameraSkyboxOverride, 46)

Material* CameraSkyboxOverride::GetMaterial() const
{
    return m_CustomSkybox;
}

void CameraSkyboxOverride::SetMaterial(Material* material)
{
    m_CustomSkybox = material;
}

template <class TransferFunction>
void CameraSkyboxOverride::Transfer(TransferFunction& transfer)
{
    // The base data goes first, then the alignment, then the reference; changing this order would
    // change the serialized layout.
    Super::Transfer(transfer);
    TransferAlign(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

TAVIX_IMPLEMENT_TRANSFER(CameraSkyboxOverride)

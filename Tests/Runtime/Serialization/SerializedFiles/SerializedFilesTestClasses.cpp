/*
 * Stores and loads the fields of two probe objects, and registers both classes in one call, which
 * the test environment makes before the types are initialized.
 */
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFilesTestClasses.h"

#include <type_traits>

#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(LoadProbe, kLoadProbeClassID)

template <class TransferFunction>
void LoadProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DereferenceOnRead, "m_DereferenceOnRead");
    transfer.Align();
    transfer.Transfer(m_Target, "m_Target");
    // Only the StreamReader instantiation resolves the target. It does so after m_Target has been
    // read, because the reference has no stored value to look up before that.
    if constexpr (std::is_same_v<TransferFunction, StreamReader>)
    {
        if (m_DereferenceOnRead)
            m_TargetFoundOnRead = static_cast<Object*>(m_Target) != nullptr;
    }
}

TAVIX_IMPLEMENT_TRANSFER(LoadProbe)

TAVIX_IMPLEMENT_OBJECT(SceneProbeManager, kSceneProbeManagerClassID)

template <class TransferFunction>
void SceneProbeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}

TAVIX_IMPLEMENT_TRANSFER(SceneProbeManager)

void RegisterSerializedFilesTestClasses()
{
    RegisterClass_LoadProbe();
    RegisterClass_SceneProbeManager();
}

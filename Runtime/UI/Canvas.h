#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/UI/CanvasBatchData.h"

namespace UI
{
// The root of a UI hierarchy. Registered with its ClassID and base, and the batch data it keeps for its
// batches; its other fields and behaviour arrive with its subsystem.
class Canvas : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Canvas, Behaviour)

public:
    Canvas(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Waits for the batch jobs, then releases the batch data.
    void CleanupBeforeDestroy() override;

    CanvasBatchData& GetBatchData() { return m_BatchData; }

private:
    CanvasBatchData m_BatchData;
};
} // namespace UI

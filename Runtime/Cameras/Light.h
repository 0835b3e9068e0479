#pragma once

#include "Runtime/Objects/Behaviour.h"

class SharedLightData;

// A light source. For now it owns its shared light data (reset with the component) so that lighting
// can reach a light by reference; its stored fields and manager membership arrive with the component.
class Light : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Light, Behaviour)

public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    void Reset() override;
    SharedLightData& GetSharedLightData() const { return *m_SharedData; }

private:
    SharedLightData* m_SharedData;
};

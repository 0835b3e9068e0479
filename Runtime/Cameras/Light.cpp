#include "Runtime/Cameras/Light.h"

#include "Runtime/GI/SharedLightData.h"

TAVIX_IMPLEMENT_OBJECT(Light, 108)

Light::Light(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_SharedData(TAVIX_NEW(SharedLightData, label, label))
{
}

Light::~Light()
{
    m_SharedData->ClearLightEvents();
    m_SharedData->Release();
}

void Light::Reset()
{
    Super::Reset();
    m_SharedData->Reset();
    m_SharedData->m_OwnerInstanceID = GetInstanceID();
}

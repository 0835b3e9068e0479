#pragma once

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Material;

// A camera's own sky: beside a camera, while enabled and given a material, it replaces the render
// settings' skybox for that camera's clear and sky draw.
class CameraSkyboxOverride : public Behaviour
{
    TAVIX_DECLARE_OBJECT(CameraSkyboxOverride, Behaviour)
    TAVIX_DECLARE_TRANSFER(CameraSkyboxOverride)

public:
    CameraSkyboxOverride(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // Null when unset or when the reference does not resolve.
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

private:
    PPtr<Material> m_CustomSkybox;
};

/*
 * Deletes the modules a geometry job reads, each through one helper that also clears the pointer
 * in the set.
 */
#include "Runtime/Particles/Modules/ParticleSystemModules.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
template <class T>
void DeleteModule(T*& module)
{
    if (module != nullptr)
        TAVIX_DELETE(module, MemoryLabel::Particles);
    // The reference parameter clears the caller's own pointer, so a second destroy finds null.
    module = nullptr;
}
} // namespace

void DestroyParticleRenderModules(ParticleRenderModules& modules)
{
    DeleteModule(modules.color);
    DeleteModule(modules.colorBySpeed);
    DeleteModule(modules.initial);
    DeleteModule(modules.rotation);
    DeleteModule(modules.rotationBySpeed);
    DeleteModule(modules.size);
    DeleteModule(modules.sizeBySpeed);
    DeleteModule(modules.uv);
    DeleteModule(modules.trail);
}

// The particle module's engine interface: the one wait for all particle jobs that rendering and the end
// of a scene load call.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
class ParticlesModule final : public IParticleSystem
{
public:
    void WaitForParticleJobs() override
    {
        if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
            manager->SyncJobs(true);
    }
};

void* PassThrough(void* argument)
{
    return argument;
}

void InitializeParticlesModule()
{
    SetIParticleSystem(TAVIX_NEW(ParticlesModule, MemoryLabel::Particles));
}

void CleanupParticlesModule()
{
    IParticleSystem* module = GetIParticleSystem();
    SetIParticleSystem(nullptr);
    if (module != nullptr)
        TAVIX_DELETE(static_cast<ParticlesModule*>(module), MemoryLabel::Particles);
}
} // namespace

void RegisterModule_ParticleSystem(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&PassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeParticlesModule, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupParticlesModule, nullptr, nullptr);
}

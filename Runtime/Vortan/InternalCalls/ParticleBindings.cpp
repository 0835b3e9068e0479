#include "Runtime/Vortan/InternalCalls/ParticleBindings.h"

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"

using namespace BindingReceivers;

namespace
{
void ParticleSystem_INTERNAL_CALL_Emit_Impl(ScriptingObject* self, int32_t count)
{
    ParticleSystem& system = Receiver<ParticleSystem>(self);
    // The update jobs own the storage until they are waited for.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
    system.Emit(count);
}
} // namespace

void RegisterParticleBindings()
{
    RegisterInternalCall<ParticleSystem_INTERNAL_CALL_Emit>(&ParticleSystem_INTERNAL_CALL_Emit_Impl);
}

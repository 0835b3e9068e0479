#include "Runtime/Vortan/InternalCalls/ParticleBindings.h"

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"

using namespace BindingReceivers;

namespace
{
// The bound system, or NullReferenceException into the script (it does not return).
ParticleSystem& GetNativeParticleSystemOrThrow(ScriptingObject** self)
{
    return Receiver<ParticleSystem>(*self);
}

void ParticleSystemEmitInternalCall(ScriptingObject* self, int32_t count)
{
    ParticleSystem& system = GetNativeParticleSystemOrThrow(&self);
    // The update jobs own the storage until they are waited for.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
    system.Emit(count);
}

void RegisterParticleSystemEmitInternalCall()
{
    RegisterInternalCall<ParticleSystem_INTERNAL_CALL_Emit>(&ParticleSystemEmitInternalCall);
}
} // namespace

void RegisterParticleBindings()
{
    RegisterParticleSystemEmitInternalCall();
}

#include "Runtime/Particles/Modules/TriggerModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

// The records of the texture-sheet, trigger and sub-emitter modules: defaults, stored forms (the
// sub-emitters' older six fields), value checks.
constexpr const char* kShapeNames[TriggerModule::kShapeCount] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                                 "collisionShape3", "collisionShape4", "collisionShape5"};

void TriggerModule::ResetToDefaults()
{
    enabled = false;
    inside = kActionKill;
    outside = enter = exit = kActionIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::ValidateProperties()
{
    if (!(radiusScale >= kMinRadiusScale))
        radiusScale = kMinRadiusScale;
}

template <class TransferFunction>
void TriggerModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    for (int i = 0; i < kShapeCount; ++i)
        transfer.Transfer(collisionShapes[i], kShapeNames[i]);
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
    transfer.Transfer(enter, "enter");
    transfer.Transfer(exit, "exit");
    transfer.Transfer(radiusScale, "radiusScale");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(TriggerModule)

const ModulePropertyName TriggerModulePropertyBindings::kNames[kPropertyCount] = {
    {"TriggerModule.radiusScale", kTypeFloat},
};

ModulePropertyField TriggerModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    TriggerModule& m = system.GetTriggerModule();
    return FieldAt(index, {m.radiusScale});
}

void TriggerModule::ProcessTriggers(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                    ParticleStorage& /*particles*/, int /*first*/, const float /*steps*/[4]) const
{
}

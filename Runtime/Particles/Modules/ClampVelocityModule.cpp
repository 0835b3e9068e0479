#include "Runtime/Particles/Modules/ClampVelocityModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void ClampVelocityModule::ResetToDefaults()
{
    enabled = false;
    separateAxis = false;
    inWorldSpace = false;
    dampen = 1.0f;
}

void ClampVelocityModule::ValidateProperties()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        // A NaN limit would make every clamped velocity NaN: it counts as 0 too.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        curve->UpdatePolynomialCache();
    }
}

template <class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    TransferAlign(transfer);
    transfer.Transfer(dampen, "dampen");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ClampVelocityModule)

const ModulePropertyName ClampVelocityModulePropertyBindings::kNames[kPropertyCount] = {
    {"ClampVelocityModule.x.scalar", kTypeFloat},
    {"ClampVelocityModule.y.scalar", kTypeFloat},
    {"ClampVelocityModule.z.scalar", kTypeFloat},
    {"ClampVelocityModule.magnitude", kTypeFloat},
    {"ClampVelocityModule.dampen", kTypeFloat},
};

ModulePropertyField ClampVelocityModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    ClampVelocityModule& m = system.GetClampVelocityModule();
    return FieldAt(index, {m.x, m.y, m.z, m.magnitude, m.dampen});
}

void ClampVelocityModule::Update(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                                 ParticleStorage& /*particles*/, int /*first*/, int /*end*/, const float /*steps*/[4]) const
{
}

#include "Runtime/Particles/Modules/SubModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// Version 1 named two sub-emitters per kind in fields of their own.
constexpr int kLastVersionWithSixEmitters = 1;

constexpr const char* kOldEmitterNames[3][2] = {
    {"subEmitterBirth", "subEmitterBirth1"}, {"subEmitterCollision", "subEmitterCollision1"}, {"subEmitterDeath", "subEmitterDeath1"}};
} // namespace

template <class TransferFunction>
void SubEmitterEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(emitter, "emitter");
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
}

SubModule::SubModule() : subEmitters(MemoryLabel::DynamicArray)
{
    ResetToDefaults();
}

void SubModule::ResetToDefaults()
{
    enabled = false;
    subEmitters.resize_initialized(1, SubEmitterEntry(), true);
}

template <class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kVersion);
    TransferHead(transfer);
    bool sixEmitters = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        sixEmitters = transfer.StoredVersionAtMost(kLastVersionWithSixEmitters);
    if (sixEmitters)
    {
        subEmitters.clear();
        for (int kind = 0; kind < 3; ++kind)
        {
            PPtr<ParticleSystem> pair[2];
            for (int i = 0; i < 2; ++i)
                transfer.Transfer(pair[i], kOldEmitterNames[kind][i]);
            for (const PPtr<ParticleSystem>& emitter : pair)
            {
                if (emitter.GetInstanceID() == 0)
                    continue;
                SubEmitterEntry entry;
                entry.emitter = emitter;
                entry.type = kind;
                subEmitters.push_back(entry);
            }
        }
        if (subEmitters.empty())
            subEmitters.push_back(SubEmitterEntry());
    }
    else
        TransferArrayOf(transfer, subEmitters, "subEmitters", "vector", [](auto& t, SubEmitterEntry& entry) { t.Transfer(entry, "data"); });
}

int SubModule::CollectSubEmitters(ParticleSystem** systems, int* properties, int* birthCount, int* collisionCount, int* deathCount) const
{
    int* counts[] = {birthCount, collisionCount, deathCount};
    for (int* count : counts)
        *count = 0;
    if (!enabled)
        return 0;
    int total = 0;
    for (int type = kSubEmitterBirth; type <= kSubEmitterDeath; ++type)
    {
        const int groupStart = total;
        for (const SubEmitterEntry& entry : subEmitters)
        {
            if (entry.type != type)
                continue;
            ParticleSystem* system = entry.emitter;
            const GameObject* gameObject = system != nullptr ? system->GetGameObjectPtr() : nullptr;
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
            if (std::find(systems + groupStart, systems + total, system) != systems + total)
                continue;
            systems[total] = system;
            if (properties != nullptr)
                properties[total] = entry.properties;
            ++total;
        }
        *counts[type] = total - groupStart;
    }
    return total;
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SubModule)

void SubModule::EmitBirths(const ParticleSystemMainSettings& /*settings*/, const ParticleSystemRuntimeState& /*state*/,
                           ParticleStorage& /*particles*/, int /*first*/, int /*end*/, const float /*steps*/[4]) const
{
}

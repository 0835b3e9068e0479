/*
 * Builds, tears down, serializes and resets a particle system, and delivers its script messages.
 * The constructor allocates the state, settings, most modules and the storage as separate records,
 * and the destructor takes the system off the manager's list before freeing them. Code here that
 * rewrites or frees what update jobs may use waits for those jobs first through the manager's
 * SyncJobs. Loading passes the settings and then each module through one Transfer, with value
 * checks on the way, and afterwards refreshes the runtime flags that depend on them. The remaining
 * functions copy particles into plain records and send the collision and trigger messages that
 * follow an update.
 */
#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemPropertyBinding.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// Registers the class under ID 198 and names the two static hooks that set up and take down the
// particle subsystem around it.
TAVIX_IMPLEMENT_OBJECT(ParticleSystem, 198, .initialize = &ParticleSystem::InitializeClass, .cleanup = &ParticleSystem::CleanupClass)

namespace
{
// Just above the death threshold, so a particle a script revived in the trigger callback dies next update.
constexpr float kTriggerClampedAgePercent = 100.00001f;

// The pointer is tagged with the message's own parameter type, so the dispatcher can match it to
// what handlers expect. The receiver must not be null; the callers below check it.
void SendGameObjectMessage(GameObject* receiver, const EngineMessage& message, GameObject* argument)
{
    MessageData data;
    data.SetPointer(argument, message.parameterType);
    receiver->DispatchMessage(message, &data);
}

// Pairs with DeleteParticleRecord: both use the Particles label, and memory has to be returned
// under the label it was taken with.
template <class T>
T* NewParticleRecord()
{
    return TAVIX_NEW(T, MemoryLabel::Particles);
}

// Takes the pointer by reference and nulls it, so a second call on the same member does nothing.
template <class T>
void DeleteParticleRecord(T*& record)
{
    if (record != nullptr)
        TAVIX_DELETE(record, MemoryLabel::Particles);
    record = nullptr;
}
} // namespace

// Shape and emission are held by value and need no allocation here. A record added to this list
// also needs its place in ReleaseModules, either deleted there or handed to the storage.
ParticleSystem::ParticleSystem(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode)
{
    m_State = NewParticleRecord<ParticleSystemRuntimeState>();
    m_Settings = NewParticleRecord<ParticleSystemMainSettings>();
    m_InitialModule = NewParticleRecord<InitialModule>();
    m_SizeModule = NewParticleRecord<SizeModule>();
    m_RotationModule = NewParticleRecord<RotationModule>();
    m_ColorModule = NewParticleRecord<ColorModule>();
    m_UVModule = NewParticleRecord<UVModule>();
    m_VelocityModule = NewParticleRecord<VelocityModule>();
    m_InheritVelocityModule = NewParticleRecord<InheritVelocityModule>();
    m_ForceModule = NewParticleRecord<ForceModule>();
    m_ExternalForcesModule = NewParticleRecord<ExternalForcesModule>();
    m_ClampVelocityModule = NewParticleRecord<ClampVelocityModule>();
    m_NoiseModule = NewParticleRecord<NoiseModule>();
    m_SizeBySpeedModule = NewParticleRecord<SizeBySpeedModule>();
    m_RotationBySpeedModule = NewParticleRecord<RotationBySpeedModule>();
    m_ColorBySpeedModule = NewParticleRecord<ColorBySpeedModule>();
    m_CollisionModule = NewParticleRecord<CollisionModule>();
    m_TriggerModule = NewParticleRecord<TriggerModule>();
    m_SubModule = NewParticleRecord<SubModule>();
    m_LightsModule = NewParticleRecord<LightsModule>();
    m_TrailModule = NewParticleRecord<TrailModule>();
    // The storage is shared and reference counted, so it is released through
    // ReleaseParticleStorage and not deleted like the records above.
    m_Storage = CreateParticleStorage();
}

ParticleSystem::~ParticleSystem()
{
    // Registered systems left the list in CleanupBeforeDestroy; one never registered leaves it here,
    // on the main thread that deletes it.
    if (CurrentThreadIsMainThread())
        LeaveManagerAfterJobs();
    ReleaseModules();
}

// An index of -1 means the system is not listed, which makes the call harmless when it has already
// left.
void ParticleSystem::LeaveManagerAfterJobs()
{
    if (m_ManagerIndex == -1)
        return;
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
    {
        // Jobs have to finish before the removal, because a running update may still be working on
        // this system.
        manager->SyncJobs(false);
        manager->Remove(*this);
    }
}

// Splits the records by who may still need them. Those deleted directly are finished with here,
// while the ones geometry jobs can still read move to the storage and live as long as its last
// reference.
void ParticleSystem::ReleaseModules()
{
    DeleteParticleRecord(m_State);
    DeleteParticleRecord(m_Settings);
    DeleteParticleRecord(m_VelocityModule);
    DeleteParticleRecord(m_InheritVelocityModule);
    DeleteParticleRecord(m_ForceModule);
    DeleteParticleRecord(m_ExternalForcesModule);
    DeleteParticleRecord(m_ClampVelocityModule);
    DeleteParticleRecord(m_CollisionModule);
    DeleteParticleRecord(m_NoiseModule);
    DeleteParticleRecord(m_TriggerModule);
    DeleteParticleRecord(m_SubModule);
    DeleteParticleRecord(m_LightsModule);

    auto* renderModules = TAVIX_NEW(ParticleRenderModules, MemoryLabel::Particles);
    // Each exchange leaves the member null, so ownership passes to the bundle and nothing is freed
    // twice.
    renderModules->initial = std::exchange(m_InitialModule, nullptr);
    renderModules->size = std::exchange(m_SizeModule, nullptr);
    renderModules->rotation = std::exchange(m_RotationModule, nullptr);
    renderModules->color = std::exchange(m_ColorModule, nullptr);
    renderModules->uv = std::exchange(m_UVModule, nullptr);
    renderModules->sizeBySpeed = std::exchange(m_SizeBySpeedModule, nullptr);
    renderModules->rotationBySpeed = std::exchange(m_RotationBySpeedModule, nullptr);
    renderModules->colorBySpeed = std::exchange(m_ColorBySpeedModule, nullptr);
    renderModules->trail = std::exchange(m_TrailModule, nullptr);
    // Handed over before the release, so a geometry job that drops the last reference frees them too.
    m_Storage->orphanedRenderModules = renderModules;
    ReleaseParticleStorage(std::exchange(m_Storage, nullptr));
}

// The modules are reset in place and not reallocated, so pointers and references to them stay
// valid.
void ParticleSystem::Reset()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(false);
    m_Settings->ResetToDefaults();
    // The seed comes from the manager's generator, so systems reset one after another draw
    // successive values. Without a manager the seed stays as ResetToDefaults left it.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        m_Settings->randomSeed = manager->GetRandom().Get();
    m_InitialModule->ResetToDefaults();
    m_ShapeModule.ResetToDefaults();
    m_EmissionModule.ResetToDefaults();
    m_SizeModule->ResetToDefaults();
    m_RotationModule->ResetToDefaults();
    m_ColorModule->ResetToDefaults();
    m_UVModule->ResetToDefaults();
    m_VelocityModule->ResetToDefaults();
    m_InheritVelocityModule->ResetToDefaults();
    m_ForceModule->ResetToDefaults();
    m_ExternalForcesModule->ResetToDefaults();
    m_ClampVelocityModule->ResetToDefaults();
    m_NoiseModule->ResetToDefaults();
    m_SizeBySpeedModule->ResetToDefaults();
    m_RotationBySpeedModule->ResetToDefaults();
    m_ColorBySpeedModule->ResetToDefaults();
    m_CollisionModule->ResetToDefaults();
    m_TriggerModule->ResetToDefaults();
    m_SubModule->ResetToDefaults();
    m_LightsModule->ResetToDefaults();
    m_TrailModule->ResetToDefaults();
}

void ParticleSystem::EnsureRendererComponent()
{
    GameObject* gameObject = GetGameObjectPtr();
    // Counts derived components too, so a renderer of a subclass also satisfies the check and no
    // second one is added.
    if (gameObject == nullptr || gameObject->CountDerivedComponents(ClassID::kParticleSystemRenderer) > 0)
        return;
    core::string error;
    AddComponentByClassID(gameObject, ClassID::kParticleSystemRenderer, nullptr, &error);
    // Logged as text, never as a format: the refusal may quote names a scene chose.
    if (!error.empty())
        LogString(error);
}

void ParticleSystem::ApplyCreationDefaults()
{
    // The renderer comes first, but Reset runs even when adding it was refused.
    EnsureRendererComponent();
    Reset();
}

void ParticleSystem::InitializeClass()
{
    // Data stored with the field name "speed" is read into simulationSpeed.
    RegisterFieldRename("ParticleSystem", "speed", "simulationSpeed");
    // The manager is created before the loop hooks are installed, so it exists by the time a hook
    // can run.
    CreateParticleSystemManager();
    RegisterParticleSystemPropertyBinding();
    // Handlers are registered only if the transform message has been set up.
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
    InstallParticleSystemLoopHooks();
}

void ParticleSystem::CleanupClass()
{
    // Hooks go first: one that fired after the next line would find the manager destroyed.
    UninstallParticleSystemLoopHooks();
    DestroyParticleSystemManager();
    UnregisterParticleSystemPropertyBinding();
}

template <class TransferFunction>
void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    ParticleSystemMainSettings& settings = *m_Settings;
    // Remembered before the transfer overwrites it, so the comparison further down can tell
    // whether loading changed the mode.
    const int scalingMode = settings.scalingMode;
    settings.Transfer(transfer);
    // Clamps the settings before any module is transferred.
    settings.ValidateProperties();
    // The runtime state is never stored.
    TransferModule(transfer, *m_InitialModule);
    TransferModule(transfer, m_ShapeModule);
    TransferModule(transfer, m_EmissionModule);
    TransferModule(transfer, *m_SizeModule);
    TransferModule(transfer, *m_RotationModule);
    TransferModule(transfer, *m_ColorModule);
    TransferModule(transfer, *m_UVModule);
    TransferModule(transfer, *m_VelocityModule);
    TransferModule(transfer, *m_InheritVelocityModule);
    TransferModule(transfer, *m_ForceModule);
    TransferModule(transfer, *m_ExternalForcesModule);
    TransferModule(transfer, *m_ClampVelocityModule);
    TransferModule(transfer, *m_NoiseModule);
    TransferModule(transfer, *m_SizeBySpeedModule);
    TransferModule(transfer, *m_RotationBySpeedModule);
    TransferModule(transfer, *m_ColorBySpeedModule);
    TransferModule(transfer, *m_CollisionModule);
    TransferModule(transfer, *m_TriggerModule);
    TransferModule(transfer, *m_SubModule);
    TransferModule(transfer, *m_LightsModule);
    TransferModule(transfer, *m_TrailModule);
    // Only reading changes the object, so writing backends compile none of this and leave the
    // runtime state untouched.
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        // Asked after the settings and all modules are loaded, so the cached answer reflects the
        // new values.
        m_State->cullable = IsCullable();
        m_State->changedSincePlay = true;
        if (settings.scalingMode != scalingMode)
            m_State->scalingModeChanged = true;
    }
    // The upgrade is compiled only for the reader that converts stored data. A version-1 value of
    // 0.5, for example, switches the InheritVelocity module on with a constant 0.5, while 0 leaves
    // the module as it was loaded.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Version-1 data kept the inherited velocity in the Initial module.
        if (transfer.StoredVersionAtMost(kLastVersionWithInitialInheritVelocity) && m_InitialModule->inheritVelocity > 0.0f)
            m_InheritVelocityModule->EnableConstant(m_InitialModule->inheritVelocity);
    }
}

// The module's type string is its node name in the stored data, so changing that string would stop
// existing data from being found.
template <class TransferFunction, class Module>
void ParticleSystem::TransferModule(TransferFunction& transfer, Module& module)
{
    transfer.Transfer(module, Module::GetTypeString());
    // Resolved at compile time: a module without ValidateProperties simply skips the check.
    if constexpr (requires { module.ValidateProperties(); })
        module.ValidateProperties();
}

TAVIX_IMPLEMENT_TRANSFER(ParticleSystem)
TAVIX_IMPLEMENT_JSON_TRANSFER(ParticleSystem)

void ParticleSystem::GetParticlesAsRecords(const ParticleStorage& storage, ParticleRecord* records, int count, int first)
{
    // Records are filled from index 0 while the particles are read from `first`. The caller
    // guarantees that first + count stays within the storage and that `records` has room for count
    // entries.
    for (int n = 0; n < count; ++n)
    {
        const size_t i = static_cast<size_t>(first + n);
        ParticleRecord& record = records[n];
        record.position = Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
        record.velocity = Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]);
        record.moduleVelocity = Vector3f(storage.moduleVelocityX[i], storage.moduleVelocityY[i], storage.moduleVelocityZ[i]);
        // Optional channels are read only when their flag is set; otherwise the record gets a
        // neutral value.
        record.inheritedVelocity = storage.hasInheritedVelocity
                                       ? Vector3f(storage.inheritedVelocityX[i], storage.inheritedVelocityY[i], storage.inheritedVelocityZ[i])
                                       : Vector3f(0.0f, 0.0f, 0.0f);
        record.rotationAxis = storage.hasRotationAxis ? Vector3f(storage.rotationAxisX[i], storage.rotationAxisY[i], storage.rotationAxisZ[i])
                                                      : Vector3f(0.0f, 1.0f, 0.0f);
        record.rotationXY[0] = storage.rotation3D ? storage.rotationX[i] : 0.0f;
        record.rotationXY[1] = storage.rotation3D ? storage.rotationY[i] : 0.0f;
        record.rotationZ = storage.rotationZ[i];
        record.angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        if (storage.hasAngularVelocity)
        {
            // Z is the one axis kept without 3D rotation, so x and y are read only when rotation3D
            // is set as well.
            record.angularVelocity.z = storage.angularVelocityZ[i];
            if (storage.rotation3D)
            {
                record.angularVelocity.x = storage.angularVelocityX[i];
                record.angularVelocity.y = storage.angularVelocityY[i];
            }
        }
        // Without 3D sizes only sizeX carries the size, and it is repeated on all three axes.
        const float sizeX = storage.sizeX[i];
        record.size = storage.size3D ? Vector3f(sizeX, storage.sizeY[i], storage.sizeZ[i]) : Vector3f(sizeX, sizeX, sizeX);
        record.color = storage.color[i];
        record.randomSeed = storage.randomSeed[i];
        const float inverseLifetime = storage.inverseLifetime[i];
        // Turns the age fraction back into seconds. With an inverse lifetime of 0.5 (two seconds)
        // and a quarter of the maximum age used up, this gives (1 - 0.25) / 0.5 = 1.5 seconds. An
        // age past the maximum gives a negative result.
        record.remainingLifetime = (1.0f - storage.agePercent[i] / kParticleMaxAgePercent) / inverseLifetime;
        record.startLifetime = 1.0f / inverseLifetime;
        for (int stream = 0; stream < kMaxEmitAccumulators; ++stream)
            record.emitAccumulator[stream] = stream < storage.emitAccumulatorCount ? storage.emitAccumulator[stream][i] : 0.0f;
    }
}

// Relies on the events being sorted by receiver, since only neighbours are compared: ids 7, 7, 9
// give two exchanges, but 7, 9, 7 would give three.
void ParticleSystem::SendCollisionMessages(const dynamic_array<ParticleCollisionEvent>& events, ParticleSystem& system)
{
    GameObject* self = system.GetGameObjectPtr();
    if (self == nullptr)
        return;
    bool handledAny = false;
    int32_t previous = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        // The flag keeps a first event whose id is 0 from being taken for a repeat of the initial
        // `previous`.
        if (handledAny && event.receiverInstanceID == previous)
            continue;
        handledAny = true;
        previous = event.receiverInstanceID;
        // The id is resolved only when its turn comes, so a receiver that no longer exists is
        // skipped, as is anything that is not a component on a game object.
        auto* receiver = DynamicObjectCast<Tavix::Component>(InstanceIDToObject(event.receiverInstanceID));
        GameObject* other = receiver != nullptr ? receiver->GetGameObjectPtr() : nullptr;
        if (other == nullptr)
            continue;
        // The system's own object hears first, with the other as argument, and then the roles
        // swap.
        SendGameObjectMessage(self, EngineMessages::OnParticleCollision, other);
        SendGameObjectMessage(other, EngineMessages::OnParticleCollision, self);
    }
}

void ParticleSystem::SendTriggerMessage(ParticleSystem& system, ParticleStorage& storage)
{
    if (GameObject* self = system.GetGameObjectPtr())
        self->DispatchMessage(EngineMessages::OnParticleTrigger, nullptr);
    // Runs after the scripts, and even when there is no game object to message. It only lowers
    // values: an age of 250 becomes the limit, while 40 stays 40.
    for (float& age : storage.agePercent)
        age = std::min(age, kTriggerClampedAgePercent);
}

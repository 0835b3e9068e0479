/*
 * Drives one 3D reverb of the audio kit from stored values. Registering puts the zone's node in
 * the manager's list and makes the kit reverb; from then on ApplyKitReverb sends it position,
 * distances and properties, and AudioUpdate repeats this, so values changed through the setters
 * arrive with the next update. The properties come from a constant preset table or, for a number
 * outside it, from the user values laid over row 0. m_Reverb is null while the zone has no kit
 * reverb, and the methods test it for that.
 */
#include "Runtime/Audio/ReverbZone.h"

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(ReverbZone, 1022)

#define ZONE_CHECK(call) TAVIX_AUDIO_KIT_CHECK(ReverbZone::kSourcePath, call)

namespace
{
using AudioKit::ReverbProperties;

// Instance, Environment, EnvDiffusion, Room, RoomHF, RoomLF, DecayTime, DecayHFRatio, DecayLFRatio,
// Reflections, ReflectionsDelay, Reverb, ReverbDelay, ModulationTime, ModulationDepth, HFReference,
// LFReference, Diffusion, Density, Flags.
constexpr ReverbProperties kPresets[ReverbZone::kPresetCount] = {
    {0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 0.0f, 0.0f, 0x33F},
    {0, 0, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 1, 1.0f, -1000, -6000, 0, 0.17f, 0.1f, 1.0f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 2, 1.0f, -1000, -454, 0, 0.4f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 3, 1.0f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 60.0f, 0x3F},
    {0, 4, 1.0f, -1000, -6000, 0, 0.5f, 0.1f, 1.0f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 5, 1.0f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 6, 1.0f, -1000, -476, 0, 4.32f, 0.59f, 1.0f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 7, 1.0f, -1000, -500, 0, 3.92f, 0.7f, 1.0f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 8, 1.0f, -1000, 0, 0, 2.91f, 1.3f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1F},
    {0, 9, 1.0f, -1000, -698, 0, 7.24f, 0.33f, 1.0f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 10, 1.0f, -1000, -1000, 0, 10.05f, 0.23f, 1.0f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 11, 1.0f, -1000, -4000, 0, 0.3f, 0.1f, 1.0f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 12, 1.0f, -1000, -300, 0, 1.49f, 0.59f, 1.0f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 13, 1.0f, -1000, -237, 0, 2.7f, 0.79f, 1.0f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 14, 0.3f, -1000, -270, 0, 1.49f, 0.86f, 1.0f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 15, 0.3f, -1000, -3300, 0, 1.49f, 0.54f, 1.0f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.0f, 5000.0f, 250.0f, 79.0f, 100.0f, 0x3F},
    {0, 16, 0.5f, -1000, -800, 0, 1.49f, 0.67f, 1.0f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 5000.0f, 250.0f, 50.0f, 100.0f, 0x3F},
    {0, 17, 0.27f, -1000, -2500, 0, 1.49f, 0.21f, 1.0f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0.0f, 5000.0f, 250.0f, 27.0f, 100.0f, 0x1F},
    {0, 18, 1.0f, -1000, -1000, 0, 1.49f, 0.83f, 1.0f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 19, 0.21f, -1000, -2000, 0, 1.49f, 0.5f, 1.0f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0.0f, 5000.0f, 250.0f, 21.0f, 100.0f, 0x3F},
    {0, 20, 1.0f, -1000, 0, 0, 1.65f, 1.5f, 1.0f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1F},
    {0, 21, 0.8f, -1000, -1000, 0, 2.81f, 0.14f, 1.0f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 5000.0f, 250.0f, 80.0f, 60.0f, 0x3F},
    {0, 22, 1.0f, -1000, -4000, 0, 1.49f, 0.1f, 1.0f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F},
    {0, 23, 0.5f, -1000, 0, 0, 8.39f, 1.39f, 1.0f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1F},
    {0, 24, 0.6f, -1000, -400, 0, 17.23f, 0.56f, 1.0f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1F},
    {0, 25, 0.5f, -1000, -151, 0, 7.56f, 0.91f, 1.0f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x1F},
};
} // namespace

ReverbZone::ReverbZone(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // RemoveFromList runs in the destructor and in UnregisterFromUpdateManager even for a zone
    // that was never registered, so the node is set up here and left in no list.
    m_Node.InitAsHead();
    m_Node.RemoveFromList();
}

ReverbZone::~ReverbZone()
{
    m_Node.RemoveFromList();
}

// The order and the quoted names make up the stored form, so a moved or renamed line changes what
// saved zones read back. The user values are stored even while a preset row is in use.
template <class TransferFunction>
void ReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAlign(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_User.room, "m_Room");
    transfer.Transfer(m_User.roomHF, "m_RoomHF");
    transfer.Transfer(m_User.roomLF, "m_RoomLF");
    transfer.Transfer(m_User.decayTime, "m_DecayTime");
    transfer.Transfer(m_User.decayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_User.reflections, "m_Reflections");
    transfer.Transfer(m_User.reflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_User.reverb, "m_Reverb");
    transfer.Transfer(m_User.reverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_User.hfReference, "m_HFReference");
    transfer.Transfer(m_User.lfReference, "m_LFReference");
    // Carried through the stored form alone: GetReverbProperties does not pass it to the kit.
    transfer.Transfer(m_User.unused, "m_RoomRolloffFactor");
    transfer.Transfer(m_User.diffusion, "m_Diffusion");
    transfer.Transfer(m_User.density, "m_Density");
}

TAVIX_IMPLEMENT_TRANSFER(ReverbZone)
TAVIX_IMPLEMENT_JSON_TRANSFER(ReverbZone)

const AudioKit::ReverbProperties& ReverbZone::PresetRow(int preset)
{
    // The reference is into the constant table, so it stays valid while the program runs; the
    // index is used as it comes and must lie within the range.
    return kPresets[preset];
}

// Returns a full copy that the caller may change. Preset 1 gives row 1 with a decay time of 1.49;
// preset 27 or -1 gives the user values, whose defaults repeat that row's numbers.
AudioKit::ReverbProperties ReverbZone::GetReverbProperties() const
{
    // Only the table's own rows are read from it: any other number, negative ones too, is the user
    // setting.
    if (m_ReverbPreset >= 0 && m_ReverbPreset < kPresetCount)
        return kPresets[m_ReverbPreset];
    // Row 0 supplies what the user values have no field for: Instance 0, Environment -1,
    // EnvDiffusion 1, DecayLFRatio 1, ModulationTime 0.25, ModulationDepth 0 and Flags 0x33F. Its
    // other numbers, such as a Room of -10000, are overwritten below.
    ReverbProperties properties = kPresets[0];
    properties.room = m_User.room;
    properties.roomHF = m_User.roomHF;
    properties.roomLF = m_User.roomLF;
    properties.decayTime = m_User.decayTime;
    properties.decayHFRatio = m_User.decayHFRatio;
    properties.reflections = m_User.reflections;
    properties.reflectionsDelay = m_User.reflectionsDelay;
    properties.reverb = m_User.reverb;
    properties.reverbDelay = m_User.reverbDelay;
    properties.hfReference = m_User.hfReference;
    properties.lfReference = m_User.lfReference;
    properties.diffusion = m_User.diffusion;
    properties.density = m_User.density;
    return properties;
}

void ReverbZone::ApplyKitReverb()
{
    // A zone registered while audio is off, or whose createReverb failed, has no kit reverb; the
    // per-frame update then ends here.
    if (m_Reverb == nullptr)
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    if (transform != nullptr)
    {
        const Vector3f position = transform->GetPosition();
        const AudioKit::Vector kitPosition = {position.x, position.y, position.z};
        ZONE_CHECK(m_Reverb->set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance));
    }
    const ReverbProperties properties = GetReverbProperties();
    ZONE_CHECK(m_Reverb->setProperties(&properties));
}

// May be called again while the reverb exists: it is then kept, switched on and filled anew
// instead of a second one being made.
void ReverbZone::CreateKitReverb()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (audio == nullptr || audio->IsAudioDisabled() || audio->GetFMODSystem() == nullptr)
        return;
    if (m_Reverb == nullptr)
    {
        const int result = audio->GetFMODSystem()->createReverb(&m_Reverb);
        if (result != AudioKit::kOK)
        {
            ErrorString(AudioKit::ResultText(result));
            // Cleared by hand so that a failed call cannot leave a value that the null checks in
            // ApplyKitReverb and ReleaseKitReverb would take for a live reverb.
            m_Reverb = nullptr;
            return;
        }
    }
    m_Reverb->setActive(true);
    audio->RerouteSFXReverb();
    ApplyKitReverb();
    // Comes last so that this update already sees the active reverb with its position and
    // properties.
    audio->GetFMODSystem()->update();
}

// A second call does nothing, since the pointer is cleared after the release; the null pointer is
// also what makes CreateKitReverb build a new reverb next time.
void ReverbZone::ReleaseKitReverb()
{
    if (m_Reverb == nullptr)
        return;
    m_Reverb->release();
    m_Reverb = nullptr;
}

void ReverbZone::RegisterWithUpdateManager()
{
    if (AudioManager* audio = GetAudioManagerPtr())
    {
        // The node joins the list even when CreateKitReverb then returns early for disabled audio,
        // so the manager knows the zone and can make its reverb at a later kit start.
        audio->AddReverbZone(m_Node);
        CreateKitReverb();
    }
}

void ReverbZone::UnregisterFromUpdateManager()
{
    // The zone leaves the list before its reverb is released. Neither step asks for the manager,
    // so both run when there is none.
    m_Node.RemoveFromList();
    ReleaseKitReverb();
}

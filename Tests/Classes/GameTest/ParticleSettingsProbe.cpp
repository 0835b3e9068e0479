// A script of the game test's image that shows what a particle system loaded from its scene source:
// at Start it logs the main settings, the Initial module's values and which modules are on, then has
// the system emit four particles and logs each one's start values (seed, lifetime, size, rotation,
// colour) under its game object's name.
#include <cstdint>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Works in a single pass in Start, going from the script object to the native particle system
// behind it. Its settings and modules are logged first, as they stand before the probe changes
// anything; then the probe emits into the system and reads the particles back from its storage.
// The jobs are synced before each of the two reading stages, and that order has to stay. Nothing
// is kept between calls, and a game object without a particle system ends the pass after one log
// line.
class ParticleSettingsProbe : public VortanBehaviour
{
    VORTAN_CLASS(ParticleSettingsProbe, VortanBehaviour)

public:
    // Only the number asked of Emit; how many lines are logged depends on what the storage holds
    // afterwards.
    static constexpr int32_t kProbeParticles = 4;

    void Start()
    {
        // The leading :: picks the engine's native types over the script-side ones of the same
        // name. The native pointer is untyped, so it is taken as an ::Object first and then cast
        // down with a check; a null from that cast carries on into system and is caught below.
        auto* gameObject = DynamicObjectCast<::GameObject>(static_cast<::Object*>(get_gameObject()->GetNativePointer()));
        ::ParticleSystem* system = gameObject != nullptr ? gameObject->GetComponent<::ParticleSystem>() : nullptr;
        System::String* name = get_gameObject()->get_name();
        if (system == nullptr)
        {
            Say("particle settings {0}: no particle system", name);
            return;
        }
        GetParticleSystemManagerPtr()->SyncJobs(true);
        const ParticleSystemMainSettings& settings = system->GetSettings();
        // The R format prints enough digits for a float to be read back exactly, so two runs can
        // be compared as text. The start delay, like the start values in the next line, is logged
        // by its scalar alone.
        Say("particle settings {0}: length {1:R} speed {2:R} looping {3} prewarm {4} seed {5} auto {6} space {7} scaling {8} delay {9:R}", name,
            settings.lengthInSec, settings.simulationSpeed, settings.looping, settings.prewarm, static_cast<int64_t>(settings.randomSeed),
            settings.autoRandomSeed, settings.moveWithTransform, settings.scalingMode, settings.startDelay.scalar);
        const InitialModule& initial = system->GetInitialModule();
        Say("particle initial {0}: lifetime {1:R} speed {2:R} size {3:R} rotation {4:R} direction {5:R} max {6} gravity {7:R} colour mode {8}", name,
            initial.startLifetime.scalar, initial.startSpeed.scalar, initial.startSize.scalar, initial.startRotation.scalar,
            initial.randomizeRotationDirection, initial.maxNumParticles, initial.gravityModifier.scalar, static_cast<int32_t>(initial.startColor.minMaxState));
        Say("particle modules {0}: shape {1} emission {2} size {3} colour {4} uv {5} noise {6} lights {7} trail {8} collision {9}", name,
            system->GetShapeModule().enabled, system->GetEmissionModule().enabled, system->GetSizeModule().enabled, system->GetColorModule().enabled,
            system->GetUVModule().enabled, system->GetNoiseModule().enabled, system->GetLightsModule().enabled, system->GetTrailModule().enabled,
            system->GetCollisionModule().enabled);
        Say("particle extras {0}: rate {1:R} uv tiles {2} noise octaves {3} trail ratio {4:R}", name, system->GetEmissionModule().rateOverTime.scalar,
            system->GetUVModule().tilesX, system->GetNoiseModule().octaves, system->GetTrailModule().ratio);
        system->Emit(kProbeParticles);
        // Synced again after Emit, before the storage is read.
        GetParticleSystemManagerPtr()->SyncJobs(true);
        const ParticleStorage& storage = system->GetStorage();
        // Runs over everything in the storage, so particles that were alive before the Emit are
        // logged as well as the four new ones.
        for (int i = 0; i < storage.Count(); ++i)
        {
            const size_t at = static_cast<size_t>(i);
            const ColorRGBA32 c = storage.color[at];
            // The storage keeps the inverse of the lifetime, so 0.2 there is logged as 5 seconds.
            // Size is taken from x and rotation from z only. The colour's channels are widened to
            // int32_t so that they are logged as numbers from 0 to 255.
            Say("particle start {0} {1}: seed {2} lifetime {3:R} size {4:R} rotation {5:R} colour {6} {7} {8} {9}", name, i,
                static_cast<int64_t>(storage.randomSeed[at]), 1.0f / storage.inverseLifetime[at], storage.sizeX[at], storage.rotationZ[at],
                static_cast<int32_t>(c.r), static_cast<int32_t>(c.g), static_cast<int32_t>(c.b), static_cast<int32_t>(c.a));
        }
    }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ParticleSettingsProbe, "GameTest.dll", "Game", "ParticleSettingsProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

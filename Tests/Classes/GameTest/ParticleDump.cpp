// A script of the game test's image that stands in for emission: at Start it writes a few particles
// straight into its game object's particle system (one of them short-lived), and after every frame's
// update it dumps the system's count and each particle's position and age.
#include <cstdint>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class ParticleDump : public VortanBehaviour
{
    VORTAN_CLASS(ParticleDump, VortanBehaviour)

public:
    static constexpr int32_t kSeededParticles = 4;
    static constexpr int32_t kLastLoggedFrame = 90;

    void Start()
    {
        ::ParticleSystem* system = NativeSystem();
        if (system == nullptr)
        {
            Say("particles: no particle system");
            return;
        }
        GetParticleSystemManagerPtr()->SyncJobs(true);
        // Particle i sits at x = i and rises at 1 + i / 2 units a second; particle 0 lives half a second.
        ParticleStorage& storage = system->GetStorage();
        int requested = kSeededParticles;
        int oldCount = 0;
        const int first = storage.AddParticles(system->GetInitialModule().maxNumParticles, requested, oldCount);
        for (int n = 0; n < requested; ++n)
        {
            const size_t i = static_cast<size_t>(first + n);
            storage.positionX[i] = static_cast<float>(n);
            storage.positionY[i] = storage.positionZ[i] = 0.0f;
            storage.velocityX[i] = storage.velocityZ[i] = 0.0f;
            storage.velocityY[i] = 1.0f + 0.5f * static_cast<float>(n);
            storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.0f;
            storage.rotationZ[i] = 0.0f;
            storage.sizeX[i] = 1.0f;
            storage.agePercent[i] = 0.0f;
            storage.inverseLifetime[i] = n == 0 ? 2.0f : 0.25f;
            storage.randomSeed[i] = system->GetSettings().randomSeed + static_cast<uint32_t>(n);
            storage.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        storage.CloseGap(first, oldCount, requested);
        Say("particles seeded {0} with seed {1}, playing {2}", requested, static_cast<int32_t>(system->GetSettings().randomSeed),
            system->IsPlaying());
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        ::ParticleSystem* system = NativeSystem();
        if (system == nullptr || frame > kLastLoggedFrame)
            return;
        // Main-thread readers wait for the update jobs first.
        GetParticleSystemManagerPtr()->SyncJobs(true);
        const ParticleStorage& storage = system->GetStorage();
        Say("particles {0}: dt {1:R} count {2}", frame, Time::get_deltaTime(), storage.Count());
        for (int i = 0; i < storage.Count(); ++i)
        {
            const size_t at = static_cast<size_t>(i);
            Say("particle {0}: {1:R} {2:R} {3:R} age {4:R}", frame, storage.positionX[at], storage.positionY[at],
                storage.positionZ[at], storage.agePercent[at]);
        }
    }

private:
    ::ParticleSystem* NativeSystem()
    {
        auto* native = static_cast<::Object*>(get_gameObject()->GetNativePointer());
        auto* gameObject = DynamicObjectCast<::GameObject>(native);
        return gameObject != nullptr ? gameObject->GetComponent<::ParticleSystem>() : nullptr;
    }
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ParticleDump, "GameTest.dll", "Game", "ParticleDump", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

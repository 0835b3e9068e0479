// A script of the game test's image that stands in for emission: at Start it writes a few particles
// straight into its game object's particle system (one of them short-lived), or, with an emit frame,
// asks the system through the script API to emit a count of particles in that frame's Update; after
// every frame's update it dumps the system's count, play state, listing and the frame's time, and each
// particle's position and age, under its game object's name.
#include <cstdint>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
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
    static constexpr float kShortLifetime = 0.5f;

    void Start()
    {
        ::ParticleSystem* system = NativeSystem();
        if (system == nullptr)
        {
            Say("particles: no particle system");
            return;
        }
        if (m_EmitFrame > 0)
        {
            Say("particles {0} emits {1} at frame {2}, playing {3}", get_gameObject()->get_name(), m_EmitCount, m_EmitFrame, system->IsPlaying());
            return;
        }
        GetParticleSystemManagerPtr()->SyncJobs(true);
        // Particle i sits at x = i and rises at 1 + i / 2 units a second; particle 0 lives half a second,
        // the others m_LongLifetime.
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
            storage.inverseLifetime[i] = 1.0f / (n == 0 ? kShortLifetime : m_LongLifetime);
            storage.randomSeed[i] = system->GetSettings().randomSeed + static_cast<uint32_t>(n);
            storage.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        storage.CloseGap(first, oldCount, requested);
        Say("particles {0} seeded {1} with seed {2}, playing {3}", get_gameObject()->get_name(), requested,
            static_cast<int32_t>(system->GetSettings().randomSeed), system->IsPlaying());
    }

    void Update()
    {
        if (m_EmitFrame > 0 && Time::get_frameCount() == m_EmitFrame)
            GetComponentOfType<TavixEngine::ParticleSystem>()->Emit(m_EmitCount);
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
        System::String* name = get_gameObject()->get_name();
        Say("particles {0} {1}: dt {2:R} count {3} state {4} listed {5} time {6:R}", name, frame, Time::get_deltaTime(), storage.Count(),
            system->GetState().playState, system->GetManagerIndex() != -1 ? 1 : 0, Time::get_time());
        for (int i = 0; i < storage.Count(); ++i)
        {
            const size_t at = static_cast<size_t>(i);
            Say("particle {0} {1}: {2:R} {3:R} {4:R} age {5:R}", name, frame, storage.positionX[at], storage.positionY[at],
                storage.positionZ[at], storage.agePercent[at]);
        }
    }

    float m_LongLifetime = 4.0f;
    // With a frame above 0, the particles come from the script API's Emit in that frame instead.
    int32_t m_EmitFrame = 0;
    int32_t m_EmitCount = 0;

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
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_LongLifetime, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_EmitFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_EmitCount, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

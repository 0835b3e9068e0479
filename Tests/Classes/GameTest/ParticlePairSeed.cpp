// A script of the game test's image that seeds its game object's particle system at Start with two
// particles at different depths (overlapping unless spread further apart): a red one nearer the camera first, a green one farther
// away second, neither moving nor dying. Which colour shows where they overlap tells the drawing order.
#include <cstdint>

#include "Runtime/Particles/ParticleStorage.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestParticles.h"

namespace Game
{
using namespace TavixEngine;

class ParticlePairSeed : public VortanBehaviour
{
    VORTAN_CLASS(ParticlePairSeed, VortanBehaviour)

public:
    static constexpr int32_t kPair = 2;
    static constexpr float kLongLifetime = 1000.0f;

    void Start()
    {
        ::ParticleSystem* system = SyncedParticleSystemOf(get_gameObject());
        if (system == nullptr)
            return;
        ParticleStorage& storage = system->GetStorage();
        int requested = kPair;
        int oldCount = 0;
        const int first = storage.AddParticles(system->GetInitialModule().maxNumParticles, requested, oldCount);
        const float x[kPair] = {m_Spread, -m_Spread};
        const float z[kPair] = {-1.0f, 1.0f};
        const ColorRGBA32 colors[kPair] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)};
        for (int n = 0; n < requested; ++n)
            SetStillParticle(storage, static_cast<size_t>(first + n), Vector3f(x[n], 0.0f, z[n]), colors[n], 1.0f, 0.0f, kLongLifetime,
                             static_cast<uint32_t>(m_FirstSeed + n));
        storage.CloseGap(first, oldCount, requested);
    }

    // Half the distance between the two along x, and the first one's random seed.
    float m_Spread = 0.25f;
    int32_t m_FirstSeed = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ParticlePairSeed, "GameTest.dll", "Game", "ParticlePairSeed", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_Spread, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_FirstSeed, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

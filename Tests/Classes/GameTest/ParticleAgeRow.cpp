// A script of the game test's image that seeds its game object's particle system at Start with a
// column of white particles down the y axis, centred on the origin (particle 0 at the top), particle
// n at n times the age step of a life so long that the ages barely move while the scene plays. What the appearance modules make of each age
// shows particle by particle.
#include <cstdint>

#include "Runtime/Particles/ParticleStorage.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestParticles.h"

namespace Game
{
using namespace TavixEngine;

class ParticleAgeRow : public VortanBehaviour
{
    VORTAN_CLASS(ParticleAgeRow, VortanBehaviour)

public:
    static constexpr float kLongLifetime = 1000.0f;

    void Start()
    {
        ::ParticleSystem* system = SyncedParticleSystemOf(get_gameObject());
        if (system == nullptr || m_Count <= 0)
            return;
        ParticleStorage& storage = system->GetStorage();
        int requested = m_Count;
        int oldCount = 0;
        const int first = storage.AddParticles(system->GetInitialModule().maxNumParticles, requested, oldCount);
        const float top = 0.5f * m_Spacing * static_cast<float>(m_Count - 1);
        for (int n = 0; n < requested; ++n)
            SetStillParticle(storage, static_cast<size_t>(first + n), Vector3f(0.0f, top - m_Spacing * static_cast<float>(n), 0.0f),
                             ColorRGBA32(255, 255, 255, 255), m_Size, m_AgeStep * static_cast<float>(n), kLongLifetime, static_cast<uint32_t>(n));
        storage.CloseGap(first, oldCount, requested);
    }

    int32_t m_Count = 6;
    float m_Spacing = 1.6f;
    float m_AgeStep = 19.9f;
    float m_Size = 1.0f;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ParticleAgeRow, "GameTest.dll", "Game", "ParticleAgeRow", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_Count, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Spacing, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_AgeStep, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Size, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

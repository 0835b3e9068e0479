// A script of the game test's image that stands in for the trail module's recording: after every
// frame's update it gives each particle of its game object's system a history of points straight
// to its left, one unit apart, so the ribbons have a known place on screen.
#include <cstdint>

#include "Runtime/Particles/ParticleStorage.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestParticles.h"

namespace Game
{
using namespace TavixEngine;

class TrailRingFill : public VortanBehaviour
{
    VORTAN_CLASS(TrailRingFill, VortanBehaviour)

public:
    void LateUpdate()
    {
        ::ParticleSystem* system = SyncedParticleSystemOf(get_gameObject());
        if (system == nullptr)
            return;
        ParticleStorage& storage = system->GetStorage();
        if (!storage.hasTrailData)
            return;
        ParticleTrailData& trails = storage.trailData;
        trails.ResetRings();
        const int count = storage.Count() < trails.ParticleCapacity() ? storage.Count() : trails.ParticleCapacity();
        for (int i = 0; i < count; ++i)
        {
            // Oldest first: the far end, then towards the particle.
            for (int k = m_Points; k >= 1; --k)
            {
                const Vector3f point(storage.positionX[i] - static_cast<float>(k), storage.positionY[i], storage.positionZ[i]);
                trails.PushPoint(i, ParticleTrailData::Point{point, 0.0f});
            }
        }
    }

    int32_t m_Points = 3;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::TrailRingFill, "GameTest.dll", "Game", "TrailRingFill", kVortanTypeAttrPublic)
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_Points, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

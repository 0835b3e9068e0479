#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Common/ManualFrameClock.h"

// One particle as a test birth routine writes it (emission comes with its module).
struct TestParticle
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    float lifetime = 1.0f;
    float agePercent = 0.0f;
};

// Adds the particles at the end of the storage, with the partial steps of the birth pass left out.
inline void AddTestParticles(ParticleStorage& storage, const std::vector<TestParticle>& particles, int limit = 1000)
{
    int requested = static_cast<int>(particles.size());
    int oldCount = 0;
    const int first = storage.AddParticles(limit, requested, oldCount);
    for (int n = 0; n < requested; ++n)
    {
        const size_t i = static_cast<size_t>(first + n);
        const TestParticle& p = particles[static_cast<size_t>(n)];
        storage.positionX[i] = p.position.x;
        storage.positionY[i] = p.position.y;
        storage.positionZ[i] = p.position.z;
        storage.velocityX[i] = p.velocity.x;
        storage.velocityY[i] = p.velocity.y;
        storage.velocityZ[i] = p.velocity.z;
        storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.0f;
        storage.rotationZ[i] = 0.0f;
        storage.sizeX[i] = 1.0f;
        storage.agePercent[i] = p.agePercent;
        storage.inverseLifetime[i] = 1.0f / p.lifetime;
        storage.randomSeed[i] = static_cast<uint32_t>(n);
        storage.color[i] = ColorRGBA32(255, 255, 255, 255);
    }
    storage.CloseGap(first, oldCount, requested);
}

// A curve in mode 1 rising linearly from `start` at time 0 to `end` at time 1, scalar 1.
inline void SetRampCurve(MinMaxCurve& curve, float start, float end)
{
    curve.minMaxState = kMinMaxCurveCurve;
    curve.scalar = 1.0f;
    curve.maxCurve = AnimationCurve();
    const float slope = end - start;
    Keyframe first(0.0f, start), last(1.0f, end);
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = slope;
    curve.maxCurve.AddKey(first);
    curve.maxCurve.AddKey(last);
    curve.UpdatePolynomialCache();
}

// A curve in mode 3 between the constants `lo` and `hi`, scalar 1.
inline void SetRandomConstants(MinMaxCurve& curve, float lo, float hi)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    curve.scalar = 1.0f;
    curve.minCurve = AnimationCurve();
    curve.minCurve.AddKey(Keyframe(0.0f, lo));
    curve.maxCurve = AnimationCurve();
    curve.maxCurve.AddKey(Keyframe(0.0f, hi));
    curve.UpdatePolynomialCache();
}

// The emitter's matrices of a runtime state: turned 90 degrees about z (local x onto world y) and
// scaled by `scale`.
inline void SetTurnedEmitter(ParticleSystemRuntimeState& state, float scale)
{
    const Vector3f x(0.0f, scale, 0.0f), y(-scale, 0.0f, 0.0f), z(0.0f, 0.0f, scale);
    state.emitterMatrix.SetBasis(x, y, z);
    const float inverse = 1.0f / (scale * scale);
    state.worldToEmitter.SetBasisTransposed(x * inverse, y * inverse, z * inverse);
}

// Systems on active game objects, a time manager on a manual clock and a job system; every game
// object made goes at tear-down.
class ParticleSystemTest : public testing::Test
{
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    static constexpr float kFixedStep = 0.02f;

    void SetUp() override
    {
        if (!JobSystemExists())
        {
            CreateJobSystem(2);
            m_OwnsJobSystem = true;
        }
        clock.Install(kFrame);
        clock.time->SetFixedTimestep(kFixedStep);
        manager = GetParticleSystemManagerPtr();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        manager->SyncJobs(false);
        for (int32_t id : m_GameObjects)
        {
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectChecked(object, true);
        }
        clock.Remove();
        if (m_OwnsJobSystem)
            DestroyJobSystem();
    }

    // A stopped, empty system that neither plays on awake nor draws a seed, with a one-second
    // lifetime, speed 0 and size 1, emitting from its origin (no shape).
    ParticleSystem* MakeSystem(const char* name = "Particles")
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform", "ParticleSystem"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        auto* system = gameObject->GetComponent<ParticleSystem>();
        system->Stop(false);
        system->RemoveFromManager();
        ParticleSystemMainSettings& settings = system->GetSettings();
        settings.playOnAwake = false;
        settings.autoRandomSeed = false;
        settings.randomSeed = 7;
        InitialModule& initial = system->GetInitialModule();
        SetConstant(initial.startLifetime, 1.0f);
        SetConstant(initial.startSpeed, 0.0f);
        SetConstant(initial.startSize, 1.0f);
        SetConstant(initial.gravityModifier, 0.0f);
        SetConstant(system->GetEmissionModule().rateOverTime, 0.0f);
        SetConstant(system->GetEmissionModule().rateOverDistance, 0.0f);
        system->GetShapeModule().enabled = false;
        return system;
    }
    // The renderer on the system's game object, added when the object has none.
    static ParticleSystemRenderer* RendererOf(ParticleSystem& system)
    {
        GameObject* gameObject = system.GetGameObjectPtr();
        auto* renderer = gameObject->GetComponent<ParticleSystemRenderer>();
        if (renderer == nullptr)
            renderer = static_cast<ParticleSystemRenderer*>(AddComponentUnchecked(gameObject, ParticleSystemRenderer::GetTypeStatic()->classID));
        return renderer;
    }
    // Frames of the manager's slot 60 and 70 passes on the manual clock.
    void PlayFrames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
        {
            clock.Advance(kFrame);
            manager->Update();
            manager->FinishUpdate();
        }
    }
    static void SetConstant(MinMaxCurve& curve, float value) { curve.SetConstant(value); }
    static std::vector<float> PositionsX(const ParticleStorage& storage)
    {
        return std::vector<float>(storage.positionX.begin(), storage.positionX.end());
    }

    ManualFrameClock clock;
    ParticleSystemManager* manager = nullptr;

private:
    std::vector<int32_t> m_GameObjects;
    bool m_OwnsJobSystem = false;
};

// The render sizes of the storage's particles, 1 on every axis before `apply(sizes)` (a size
// module's ApplyToSizes) scales them, and one size per live particle after.
template <class Apply>
std::vector<Vector3f> ScaledUnitSizes(const ParticleStorage& storage, Apply&& apply)
{
    const size_t padded = static_cast<size_t>(RoundUpToParticleGroup(storage.Count()));
    std::vector<float> x(padded, 1.0f), y(padded, 1.0f), z(padded, 1.0f);
    float* const sizes[3] = {x.data(), y.data(), z.data()};
    apply(sizes);
    std::vector<Vector3f> out;
    for (size_t i = 0; i < static_cast<size_t>(storage.Count()); ++i)
        out.push_back(Vector3f(x[i], y[i], z[i]));
    return out;
}

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"

// The project's 2D physics settings (manager slot 16): gravity, the default material reference, the
// solver's iteration counts, the tuning values of the 2D world, the query switches, the callback
// switch and the 32 x 32 layer collision matrix. Its class initialisation starts the 2D physics
// module; loading it pushes gravity into the world and the tuning values into the layer. Main thread.
class Physics2DSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(Physics2DSettings, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(Physics2DSettings)

public:
    static constexpr int kClassVersion = 2;
    // Version 1 stored the query switches as "m_RaycastsHitTriggers" and "m_RaycastsStartInColliders".
    static constexpr int kVersionWithRaycastNames = 1;
    static constexpr int kLayerCount = 32;
    static constexpr float kMinimumTuningValue = 0.0001f;
    static constexpr float kMaximumTuningValue = 1000000.0f;
    static constexpr float kMaximumPenetrationForPenalty = 1.0f;
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr Vector2f kDefaultGravity{0.0f, -9.81f};

    Physics2DSettings(MemoryLabel label, ObjectCreationMode mode);

    // The defaults, then the tuning values into the layer.
    void Reset() override;
    // Iteration counts below 2 become 1; tuning values clamped into their ranges (a NaN takes its
    // default); a non-finite gravity becomes the default, with an error.
    void CheckConsistency() override;
    // The repairs of CheckConsistency, then gravity into the world and the tuning values into the layer.
    void OnAfterLoad(unsigned modeFlags) override;

    // Registered as the class's initialise and cleanup callbacks.
    static void InitializeClass();
    static void CleanupClass();

    Vector2f m_Gravity = kDefaultGravity;
    int32_t m_DefaultMaterial = 0; // instance id of a PhysicsMaterial2D
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    // Bit j of entry i set: layers i and j collide. A stored matrix may hold fewer than 32 entries.
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The settings of manager slot 16, or null while the slot is empty.
Physics2DSettings* GetPhysics2DSettings();

// True when the two layers do not collide. Layers outside 0..31 log
// "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31" and answer false; a layer
// beyond the stored matrix collides with everything.
bool GetIgnoreLayerCollision(const Physics2DSettings& settings, int layerA, int layerB);

// Copies the tuning fields into the 2D layer (angles from degrees to radians) and refreshes the world's
// colliders. A field the solver holds as a constant is kept as stored; one that differs from the
// solver's value is named in a warning, once per field for the process.
void ApplyPhysics2DTuningValues(const Physics2DSettings& settings);

// Pushes m_Gravity into the current world; a gravity other than (0, 0) wakes every dynamic body whose
// gravity scale is not 0.
void SetWorldGravityFromSettings(const Physics2DSettings& settings);

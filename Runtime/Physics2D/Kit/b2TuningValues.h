#pragma once

// The process-wide tuning values of every 2D world. The 2D settings write them (b2WriteTuningValues)
// whenever they are applied; the layer reads the current values at each use. Main thread.
//
// What reaches the solver: velocityThreshold (each collider's restitution cut-off, set at creation and
// refreshed by b2PhysicsWorld::RefreshTuningValues), maxTranslationSpeed and maxRotationSpeed (the
// layer clamps every body's velocities before each step). The solver holds the other values as
// constants of its own, equal to the initial values below; b2TuningValueIsFixed names them.
struct b2TuningValues
{
    float shapeSkin = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 0.13962635f; // 8 degrees
    float maxTranslationSpeed = 100.0f;
    float maxTranslationSpeedSquared = 10000.0f;
    float maxRotationSpeed = 157.07964f; // 50 pi
    float maxRotationSpeedSquared = 24674.012f;
    float baumgarteScale = 0.2f;
    float baumgarteTimeOfImpactScale = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 0.034906588f; // 2 degrees
};

// Fixed constants (never changed at run time).
constexpr float kLinearTolerance = 0.005f;
constexpr float kAngularTolerance = 0.03490659f; // 2 degrees
constexpr int kMaxPolygonVertices = 8;
constexpr int kMaxManifoldPoints = 2;

// The initial values, as the process starts with them.
constexpr b2TuningValues kInitialTuningValues{};

const b2TuningValues& b2GetTuningValues();
// Replaces the whole set; the caller keeps each square beside its value. A set holding a non-finite
// value is refused with an error (the solver must never see one).
bool b2WriteTuningValues(const b2TuningValues& values);

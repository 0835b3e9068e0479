#pragma once

#include <utility>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"

class MinMaxCurve;
struct ParticleSystemMainSettings;
struct ParticleSystemRuntimeState;

// The base of every module record: the `enabled` flag, then the module's own fields. Its stored form
// opens every module's: "enabled", then padding to 4.
class ParticleSystemModule
{
public:
    explicit ParticleSystemModule(bool enabledByDefault = false) : enabled(enabledByDefault) {}
    virtual ~ParticleSystemModule() = default;

    template <class TransferFunction>
    void TransferHead(TransferFunction& transfer);

    bool enabled;
};

// Declares a module's stored form: its type name (also its field name under the system) and its
// Transfer for the six back-ends and JSON, defined beside the module.
#define TAVIX_DECLARE_PARTICLE_MODULE_TRANSFER(Class)      \
    static const char* GetTypeString() { return #Class; } \
    template <class TransferFunction>                     \
    void Transfer(TransferFunction& transfer);

// The space conversion of a module with its own `inWorldSpace` flag, as 3x3 matrices (directions
// only). The simulation is in world space when moveWithTransform is 1.
struct ModuleSpaceMatrices
{
    Matrix3x3f moduleToSimulation = Matrix3x3f::identity;
    Matrix3x3f simulationToModule = Matrix3x3f::identity;

    // True when the spaces differ: module-to-simulation is the local-to-world 3x3 under world
    // simulation, the world-to-local 3x3 under local simulation, and the other one converts back.
    bool Compute(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, bool inWorldSpace);
    // A module-space vector in the simulation's space (unchanged when the spaces agree).
    Vector3f ToSimulation(const Vector3f& v) const { return converts ? moduleToSimulation.MultiplyVector3(v) : v; }

    bool converts = false;
};

// When exactly one of `a` and `b` holds: `out` is the 3x3 of `matrixA` when `a` holds, else of
// `matrixB`, and the answer is true. Otherwise identity and false. The modules pass a = the system
// simulates in world space, b = the module's own world-space flag, A = local-to-world, B = world-to-local.
bool SelectSpaceRotation(Matrix3x3f& out, bool a, bool b, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB);
// Both directions: `first` as SelectSpaceRotation gives it, `second` the other matrix's 3x3.
bool SelectSpaceRotations(Matrix3x3f& first, Matrix3x3f& second, bool a, bool b, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB);

// Speeds mapped to curve time 0 and 1 are kept at least this far apart.
constexpr float kMinSpeedRangeWidth = 0.001f;

// The map of a value range onto [0, 1]: value * scale + offset takes lo to 0 and hi to 1.
struct ScaleOffset
{
    float scale;
    float offset;
};
// An empty range (equal ends, as an animated range may hold) still maps finitely: a value at or
// below it to 0 or less, one above it to 1 or more, so clamped results stay 0 or 1, never NaN.
ScaleOffset RangeToUnitScaleOffset(float lo, float hi);

// The lowest and highest value a parameter takes, whatever its mode.
std::pair<float, float> GetParameterRange(const MinMaxCurve& curve);

#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Math/Matrix3x4.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"

struct LightProbeInterpolation;

// Four probes of an inner tetrahedron, or the three probes of a hull triangle and a negative fourth
// index for an outer cell (-1: the hull offset solves a cubic, below -1: a quadratic). Neighbour i
// lies across the face opposite vertex i. The matrix maps p - position of indices[3] to the first
// three barycentric weights (inner), or holds the hull-offset polynomial's coefficients (outer).
struct Tetrahedron
{
    int32_t indices[4] = {};
    int32_t neighbors[4] = {};
    Matrix3x4f matrix;
};

constexpr int32_t kOuterCellCubic = -1;
constexpr int32_t kOuterCellQuadratic = -2;

struct ProbeSetTetrahedralization
{
    dynamic_array<Tetrahedron> m_Tetrahedra{MemoryLabel::DynamicArray};
    dynamic_array<Vector3f> m_HullRays{MemoryLabel::DynamicArray}; // one per probe position
};

struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;
};

// One pair of the index map of probe sets left out of the tetrahedralization.
struct ProbeSetIndexMapPair
{
    Hash128 first;
    int32_t second = 0;
};

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    dynamic_array<ProbeSetIndex> m_ProbeSets{MemoryLabel::GI};
    dynamic_array<Vector3f> m_Positions{MemoryLabel::GI};
    // Sorted by key.
    dynamic_array<ProbeSetIndexMapPair> m_NonTetrahedralizedProbeSetIndexMap{MemoryLabel::GI};
};

// -2, not -1, so that an unset element never matches a light whose baked index is -1.
constexpr int32_t kUnsetBakedLightIndex = -2;

struct LightProbeOcclusion
{
    int32_t m_BakedLightIndex = kUnsetBakedLightIndex;
    float m_Occlusion = 1.0f;
};

// Baked light probes of a scene: positions, L2 SH, occlusion of one baked light per probe and the
// tetrahedralization that blends them at any point.
class LightProbes : public NamedObject
{
    TAVIX_DECLARE_OBJECT(LightProbes, NamedObject)
    TAVIX_DECLARE_TRANSFER(LightProbes)

public:
    LightProbes(MemoryLabel label, ObjectCreationMode mode);

    LightProbeData& GetData() { return m_Data; }
    const LightProbeData& GetData() const { return m_Data; }
    dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() { return m_BakedCoefficients; }
    const dynamic_array<SphericalHarmonicsL2>& GetBakedCoefficients() const { return m_BakedCoefficients; }
    dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() { return m_BakedLightOcclusion; }
    const dynamic_array<LightProbeOcclusion>& GetBakedLightOcclusion() const { return m_BakedLightOcclusion; }
    const dynamic_array<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    int GetPositionCount() const { return static_cast<int>(m_Data.m_Positions.size()); }

    // The GI runtime's coefficients, added to the baked ones; an array whose size is not the position
    // count is ignored. Waits for the device's jobs, which may be reading the current ones.
    void SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients);

    void BuildProbeSetLookup();
    int32_t FindProbeSetOffset(const Hash128& hash) const;

    // Tells the listeners the data changed (after loading, after attaching coefficients, after a
    // content tool filled it).
    void NotifyChanged();

    // Probe indices within the positions, neighbours within the cells, one hull ray per position; a
    // broken set is logged and its tetrahedra dropped, so no search reads out of bounds.
    bool ValidateTetrahedralization();

private:
    void AfterRead();

    LightProbeData m_Data;
    struct ProbeSetLookupPair
    {
        Hash128 first;
        ProbeSetIndex second;
    };
    dynamic_array<ProbeSetLookupPair> m_ProbeSetLookup{MemoryLabel::GI};
    dynamic_array<SphericalHarmonicsL2> m_BakedCoefficients{MemoryLabel::DynamicArray};
    dynamic_array<LightProbeOcclusion> m_BakedLightOcclusion{MemoryLabel::DynamicArray};
    const dynamic_array<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
};

// Invoked whenever probe data changes; the proxy-volume manager listens here. At most 64 entries.
using LightProbesChangedCallbacks = FixedCallbackList;
LightProbesChangedCallbacks& GetLightProbesChangedCallbacks();

// The LightProbes of the scene's lightmap settings, or null.
LightProbes* GetLightProbes();

// Walks from tetrahedronIndex (restarted at 0 when outside the cells; written back) to the cell that
// holds position. With no tetrahedra nothing is touched.
void GetLightProbeInterpolationWeights(const LightProbeData& data, const Vector3f& position, int& tetrahedronIndex,
                                       float weights[4], float& hullOffset);

// The weights of position in an outer cell over hull triangle h0, h1, h2: (0, 0, 0, -1) on the inner
// side of the hull face, else the triangle pushed out along the hull rays to meet position.
void CalculateHullWeights(const Vector3f& h0, const Vector3f& h1, const Vector3f& h2, const dynamic_array<Vector3f>& hullRays,
                          const Vector3f& position, const Tetrahedron& cell, float weights[4], float& hullOffset);

// The real root the hull offset takes of t³ + a·t² + b·t + c = 0 (double precision).
double SolveHullOffsetCubic(double a, double b, double c);
// The root of a·t² + b·t + c = 0 the hull offset takes.
float SolveHullOffsetQuadratic(float a, float b, float c);

/*
 * Loads a set of light probes and answers how they light a given position. Reading fills the probe
 * arrays, drops the tetrahedra if they are inconsistent and sorts the probe-set lookup before
 * listeners are told. A lookup at render time first gathers pointers into the active probes in a
 * LightProbeContext, then walks from cell to neighbouring cell until one holds the position, and
 * last blends that cell's coefficients and occlusion by the weights found. The walk starts from
 * the cell index the caller passes in. The context owns nothing, so the arrays it points to must
 * stay in place while jobs use it.
 */
#include "Runtime/GI/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/LightProbeContext.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/Hash128Transfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"
#include "Runtime/Textures/ImageUtilities.h"

TAVIX_IMPLEMENT_OBJECT(LightProbes, 258)

namespace
{
// Shared by all LightProbes objects: the list carries no probe pointer of its own, and
// NotifyChanged invokes it for whichever object changed.
LightProbesChangedCallbacks g_LightProbesChanged;

// Below these the hull-offset quadratic degenerates to a line, and the line to a constant.
constexpr float kQuadraticEpsilon = 1e-5f;
// 2π and 4π as the single-precision values the cubic's trigonometric roots are taken with.
constexpr double kTwoPiSingle = 6.2831854820251465;
constexpr double kFourPiSingle = 12.566370964050293;

// One name per float, in the order of SphericalHarmonicsL2::sh. The space before a single digit is
// part of the name handed to the transfer.
constexpr const char* kShNames[SphericalHarmonicsL2::kFloatCount] = {
    "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
    "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
    "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
constexpr const char* kIndexNames[4] = {"indices[0]", "indices[1]", "indices[2]", "indices[3]"};
constexpr const char* kNeighborNames[4] = {"neighbors[0]", "neighbors[1]", "neighbors[2]", "neighbors[3]"};
// The matrix is stored row by row although held column by column.
constexpr const char* kMatrixNames[3][4] = {
    {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};

// A "staticvector" of capacity one: at most one element is kept; a stored count above one is read
// and the extra elements dropped.
template <class TransferFunction, class T>
void TransferStaticVectorOfOne(TransferFunction& transfer, T& value, const char* name)
{
    // Starting with the current value makes a write emit exactly one element.
    std::vector<T> elements(1, value);
    TransferArrayOf(transfer, elements, name, "staticvector", [](TransferFunction& t, T& element) { t.Transfer(element, "data"); });
    // An empty stored array leaves the value as it was. A stored {3, 7} gives 3.
    if (!elements.empty())
        value = elements[0];
}

template <class TransferFunction>
void TransferTetrahedron(TransferFunction& transfer, Tetrahedron& tetrahedron)
{
    // The field order here is the order in which a cell is stored, and the same code reads and
    // writes it, so moving a field changes both directions together.
    TransferNestedRecord(transfer, "data", "Tetrahedron", &tetrahedron, kNoTransferMetaFlags, [&](auto& t) {
        for (int i = 0; i < 4; ++i)
            t.Transfer(tetrahedron.indices[i], kIndexNames[i]);
        for (int i = 0; i < 4; ++i)
            t.Transfer(tetrahedron.neighbors[i], kNeighborNames[i]);
        TransferNestedRecord(t, "matrix", "Matrix3x4f", &tetrahedron.matrix, kNoTransferMetaFlags, [&](auto& m) {
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 4; ++column)
                    m.Transfer(tetrahedron.matrix.Get(row, column), kMatrixNames[row][column]);
        });
    });
}

template <class TransferFunction>
void TransferVector3Array(TransferFunction& transfer, dynamic_array<Vector3f>& array, const char* name)
{
    TransferArrayOf(transfer, array, name, "vector",
                    [](TransferFunction& t, Vector3f& value) { TransferVector3Value(t, value, "data"); });
}

// The fourth index doubles as the cell's kind: a probe index for a tetrahedron of four probes, a
// negative marker for an outer cell that has only a hull triangle. CalculateHullWeights reads the
// marker again to choose its equation.
bool IsInnerTetrahedron(const Tetrahedron& tetrahedron)
{
    return tetrahedron.indices[3] >= 0;
}

// Also used for hull rays, which share the probes' indexing. An index outside the array, negative
// ones included, yields the zero vector instead of reading past the end.
Vector3f PositionOf(const dynamic_array<Vector3f>& positions, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < positions.size() ? positions[static_cast<size_t>(index)] : Vector3f(0, 0, 0);
}

// A probe holds the occlusion of one baked light at most. For a different light, or a probe
// without a record, the answer is 1, which leaves the light at full strength.
float OcclusionOf(const LightProbeContext& context, int32_t probeIndex, int32_t bakedLightIndex)
{
    if (probeIndex < 0 || static_cast<size_t>(probeIndex) >= context.occlusionCount)
        return 1.0f;
    const LightProbeOcclusion& occlusion = context.occlusion[probeIndex];
    return occlusion.m_BakedLightIndex == bakedLightIndex ? occlusion.m_Occlusion : 1.0f;
}
} // namespace

LightProbes::LightProbes(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

template <class TransferFunction>
void LightProbes::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The probe data holds no object references.
    if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        ProbeSetTetrahedralization& cells = m_Data.m_Tetrahedralization;
        TransferNestedRecord(transfer, "m_Data", "LightProbeData", &m_Data, kNoTransferMetaFlags, [&](auto& data) {
            TransferNestedRecord(data, "m_Tetrahedralization", "ProbeSetTetrahedralization", &cells, kNoTransferMetaFlags,
                                 [&](auto& t) {
                                     TransferArrayOf(t, cells.m_Tetrahedra, "m_Tetrahedra", "vector",
                                                     [](auto& e, Tetrahedron& value) { TransferTetrahedron(e, value); });
                                     TransferVector3Array(t, cells.m_HullRays, "m_HullRays");
                                 });
            TransferArrayOf(data, m_Data.m_ProbeSets, "m_ProbeSets", "vector", [](auto& t, ProbeSetIndex& set) {
                TransferNestedRecord(t, "data", "ProbeSetIndex", &set, kNoTransferMetaFlags, [&](auto& f) {
                    TransferHash128(f, set.m_Hash, "m_Hash");
                    f.Transfer(set.m_Offset, "m_Offset");
                    f.Transfer(set.m_Size, "m_Size");
                });
            });
            TransferVector3Array(data, m_Data.m_Positions, "m_Positions");
            // The map travels as a plain array of pairs, so its key order is whatever was stored
            // until AfterRead checks it.
            TransferArrayOf(data, m_Data.m_NonTetrahedralizedProbeSetIndexMap, "m_NonTetrahedralizedProbeSetIndexMap", "map",
                            [](auto& t, ProbeSetIndexMapPair& pair) {
                                TransferNestedRecord(t, "data", "pair", &pair, kNoTransferMetaFlags, [&](auto& f) {
                                    TransferHash128(f, pair.first, "first");
                                    f.Transfer(pair.second, "second");
                                });
                            });
        });
        TransferArrayOf(transfer, m_BakedCoefficients, "m_BakedCoefficients", "vector", [](auto& t, SphericalHarmonicsL2& sh) {
            TransferNestedRecord(t, "data", "SphericalHarmonicsL2", &sh, kNoTransferMetaFlags, [&](auto& f) {
                for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
                    f.Transfer(sh.sh[i], kShNames[i]);
            });
        });
        TransferArrayOf(transfer, m_BakedLightOcclusion, "m_BakedLightOcclusion", "vector", [](auto& t, LightProbeOcclusion& o) {
            TransferNestedRecord(t, "data", "LightProbeOcclusion", &o, kNoTransferMetaFlags, [&](auto& f) {
                TransferStaticVectorOfOne(f, o.m_BakedLightIndex, "m_BakedLightIndex");
                TransferStaticVectorOfOne(f, o.m_Occlusion, "m_Occlusion");
            });
        });
    }
    // Only a read brings in new data that needs checking and sorting; a write leaves the arrays
    // untouched.
    if constexpr (kIsReadTransfer<TransferFunction>)
        AfterRead();
    // Comes after AfterRead so that listeners find the checked cells and the finished lookup.
    NotifyChanged();
}

TAVIX_IMPLEMENT_TRANSFER(LightProbes)

void LightProbes::AfterRead()
{
    auto& map = m_Data.m_NonTetrahedralizedProbeSetIndexMap;
    // The check spares already ordered data the sort. The stable sort keeps pairs with equal
    // hashes in their stored order.
    if (!std::is_sorted(map.begin(), map.end(), [](const auto& a, const auto& b) { return Hash128Less(a.first, b.first); }))
        std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return Hash128Less(a.first, b.first); });
    // The result can be ignored because a failed check has already emptied the tetrahedra.
    ValidateTetrahedralization();
    BuildProbeSetLookup();
}

// Checks the indices and numbers the walk relies on and stops at the first fault. A fault removes
// the tetrahedra only: positions and coefficients stay, so single probes can still be read through
// AddLightProbeSH, while FindLightProbeTetrahedron answers -1.
bool LightProbes::ValidateTetrahedralization()
{
    ProbeSetTetrahedralization& cells = m_Data.m_Tetrahedralization;
    // Probes without cells are valid, and their hull rays are not checked, since only outer cells
    // use them.
    if (cells.m_Tetrahedra.empty())
        return true;
    // Signed 64-bit counts keep the comparisons with int32_t indices signed. Against an unsigned
    // size, an index of -1 would turn into a huge positive number.
    const int64_t positions = static_cast<int64_t>(m_Data.m_Positions.size());
    const int64_t count = static_cast<int64_t>(cells.m_Tetrahedra.size());
    const char* fault = nullptr;
    if (static_cast<int64_t>(cells.m_HullRays.size()) != positions)
        fault = "the hull rays are not one per probe position";
    auto finite = [](const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    // Indexing m_HullRays by i relies on the size test above: if the sizes differ, fault is
    // already set and the loop does not start.
    for (size_t i = 0; fault == nullptr && i < m_Data.m_Positions.size(); ++i)
        if (!finite(m_Data.m_Positions[i]) || !finite(cells.m_HullRays[i]))
            fault = "a probe position or hull ray is not finite";
    for (size_t i = 0; fault == nullptr && i < cells.m_Tetrahedra.size(); ++i)
    {
        const Tetrahedron& cell = cells.m_Tetrahedra[i];
        for (int v = 0; v < 4 && fault == nullptr; ++v)
        {
            // With 10 positions, 9 is the last valid index and 10 is a fault. A -1 is a fault in
            // the first three places but passes in the fourth.
            const int32_t index = cell.indices[v];
            // Only the fourth index of an outer cell may be negative.
            if ((index < 0 && v < 3) || index >= positions)
                fault = "a tetrahedron names a probe outside the positions";
            // Outer cells need four valid neighbours too: the fourth is the way back inside when
            // the position lies behind the hull triangle.
            if (cell.neighbors[v] < 0 || cell.neighbors[v] >= count)
                fault = "a tetrahedron names a neighbour outside the tetrahedra";
        }
        for (float e : cell.matrix.m_Data)
            if (fault == nullptr && !std::isfinite(e))
                fault = "a tetrahedron's matrix is not finite";
    }
    if (fault == nullptr)
        return true;
    ErrorString(Format("The light probes '%s' are corrupt: %s. They are loaded without tetrahedra.", GetName(), fault));
    cells.m_Tetrahedra.clear();
    return false;
}

void LightProbes::NotifyChanged()
{
    g_LightProbesChanged.Invoke();
}

// Null takes the realtime part away. An array whose size differs from the probe count is ignored
// without a notification: with 8 positions, 7 coefficients change nothing.
void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients)
{
    if (coefficients != nullptr && coefficients->size() != m_Data.m_Positions.size())
        return;
    // Render jobs may be blending the current coefficients.
    if (IsGfxDevicePresent())
        GetGfxDevice().WaitForPendingJobFences();
    // Only the pointer is kept, so the caller's array must outlive its use here. The context
    // copies its data pointer and size, so resizing the array also calls for a new context.
    m_RealtimeCoefficients = coefficients;
    NotifyChanged();
}

// Must run again whenever m_ProbeSets changes, because FindProbeSetOffset searches this sorted
// copy. Sets with equal hashes keep their order, so the first of them is the one found.
void LightProbes::BuildProbeSetLookup()
{
    m_ProbeSetLookup.clear();
    for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
        m_ProbeSetLookup.push_back({set.m_Hash, set});
    std::stable_sort(m_ProbeSetLookup.begin(), m_ProbeSetLookup.end(),
                     [](const auto& a, const auto& b) { return Hash128Less(a.first, b.first); });
}

int32_t LightProbes::FindProbeSetOffset(const Hash128& hash) const
{
    // The binary search stops at the first entry not less than the hash. That may be a larger one
    // or the end, hence the equality test before the offset is used.
    const auto found = std::lower_bound(m_ProbeSetLookup.begin(), m_ProbeSetLookup.end(), hash,
                                        [](const auto& pair, const Hash128& key) { return Hash128Less(pair.first, key); });
    return found != m_ProbeSetLookup.end() && found->first == hash ? found->second.m_Offset : -1;
}

LightProbesChangedCallbacks& GetLightProbesChangedCallbacks()
{
    return g_LightProbesChanged;
}

LightProbes* GetLightProbes()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return nullptr;
    return PPtr<LightProbes>(settings->GetLightProbesReference().GetInstanceID());
}

// --- The search ---

double SolveHullOffsetCubic(double a, double b, double c)
{
    // Solves x³ + ax² + bx + c = 0. Substituting x = y - k removes the square term and leaves y³ +
    // 3qy + 2e = 0, and the sign of delta = q³ + e² tells one real root from three. For a = 0, b =
    // 3, c = -4: q = 1, e = -2, delta = 5, f = 1.618, and the root is 1.618 - 0.618 = 1.
    const double k = a / 3.0;
    const double q = b / 3.0 - k * k;
    const double d = q * q * q;
    const double e = k * k * k - k * b / 2.0 + c / 2.0;
    const double delta = d + e * e;
    if (delta > 0.0)
    {
        const double g = std::sqrt(delta) - e;
        const double f = std::cbrt(g);
        // A vanishing g (q = 0 as well) leaves the single root at -k.
        return f != 0.0 ? f - k - q / f : -k;
    }
    // Here delta is not positive, so d cannot be positive either and the square root is real.
    const double r = std::sqrt(-d);
    // A triple root (r = 0) lies at -k.
    if (r == 0.0)
        return -k;
    // Rounding can push the ratio just past 1 or -1, where acos would return NaN.
    const double theta = std::acos(std::clamp(-e / r, -1.0, 1.0));
    const double cubeRoot = std::cbrt(r);
    const double m = cubeRoot - q / cubeRoot;
    // The three real roots lie a third of a turn apart. For x³ - 6x² + 11x - 6, k = -2, e = 0 and
    // m = 1.155, which gives 3, 1 and 2 in this order.
    const double roots[3] = {m * std::cos(theta / 3.0) - k, m * std::cos((theta + kTwoPiSingle) / 3.0) - k,
                             m * std::cos((theta + kFourPiSingle) / 3.0) - k};
    // The nearest offset on or outside the hull wins. Roots 3, 1, 2 give 1, and -3, -1, 2 give 2.
    // If all are negative, as with -3, -2, -1, the largest, -1, is taken.
    double smallestNonNegative = 0.0;
    bool haveNonNegative = false;
    double largest = roots[0];
    for (double root : roots)
    {
        largest = std::max(largest, root);
        if (root >= 0.0 && (!haveNonNegative || root < smallestNonNegative))
        {
            smallestNonNegative = root;
            haveNonNegative = true;
        }
    }
    return haveNonNegative ? smallestNonNegative : largest;
}

// Solves at² + bt + c = 0 and answers 0 when there is no real root or both a and b are near zero.
// a = 1, b = -3, c = -4 gives (5 + 3) / 2 = 4, while a = 0, b = 2, c = -6 takes the linear path
// and gives 3.
float SolveHullOffsetQuadratic(float a, float b, float c)
{
    if (std::fabs(a) < kQuadraticEpsilon)
        return std::fabs(b) > kQuadraticEpsilon ? -c / b : 0.0f;
    const float delta = b * b - 4.0f * a * c;
    if (delta < 0.0f)
        return 0.0f;
    return (std::sqrt(delta) - b) / (2.0f * a);
}

// Finds how far the hull triangle must slide along its corners' rays until its plane passes
// through the position, then takes the barycentric weights within that moved triangle.
void CalculateHullWeights(const Vector3f& h0, const Vector3f& h1, const Vector3f& h2, const dynamic_array<Vector3f>& hullRays,
                          const Vector3f& position, const Tetrahedron& cell, float weights[4], float& hullOffset)
{
    // The sign tells the side of the hull triangle. With h0 at the origin, h1 = (1, 0, 0) and h2 =
    // (0, 1, 0), the position (0, 0, 1) gives -1 and lies inside, and (0, 0, -1) gives 1 and lies
    // outside.
    const float s = Dot(position - h0, Cross(h2 - h0, h1 - h0));
    hullOffset = s;
    if (s < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        // The only negative weight, so the walk leaves through neighbors[3], back into the hull.
        // hullOffset holds s in this case, not an offset.
        weights[3] = -1.0f;
        return;
    }
    const Matrix3x4f& e = cell.matrix;
    float coefficient[3];
    // Each matrix row gives one coefficient of the offset equation as a linear function of the
    // position, with its constant term in column 3.
    for (int row = 0; row < 3; ++row)
        coefficient[row] = e.Get(row, 3) + e.Get(row, 0) * position.x + e.Get(row, 1) * position.y + e.Get(row, 2) * position.z;
    const float t = cell.indices[3] == kOuterCellCubic
                        ? static_cast<float>(SolveHullOffsetCubic(coefficient[0], coefficient[1], coefficient[2]))
                        : SolveHullOffsetQuadratic(coefficient[0], coefficient[1], coefficient[2]);
    hullOffset = t;
    Vector3f pushed[3];
    const Vector3f* hull[3] = {&h0, &h1, &h2};
    for (int i = 0; i < 3; ++i)
        pushed[i] = *hull[i] + t * PositionOf(hullRays, cell.indices[i]);
    const Vector3f w = TriangleBarycentricWeights(pushed[0], pushed[1], pushed[2], position);
    weights[0] = w.x;
    weights[1] = w.y;
    weights[2] = w.z;
    // Zero keeps neighbors[3] out of the choice: the walk either ends here or moves on across one
    // of the first three faces.
    weights[3] = 0.0f;
}

// Without cells, the outputs stay as the caller set them. hullOffset is written in outer cells
// only, so after a walk through inner cells alone it keeps the caller's value.
void GetLightProbeInterpolationWeights(const LightProbeData& data, const Vector3f& position, int& tetrahedronIndex,
                                       float weights[4], float& hullOffset)
{
    const dynamic_array<Tetrahedron>& cells = data.m_Tetrahedralization.m_Tetrahedra;
    const int n = static_cast<int>(cells.size());
    if (n == 0)
        return;
    if (tetrahedronIndex < 0 || tetrahedronIndex >= n)
        tetrahedronIndex = 0;
    int previous = -1, beforePrevious = -1;
    // Taking at most as many steps as there are cells ends the walk even on a cycle longer than
    // the two-step one caught below.
    for (int step = 0; step < n; ++step)
    {
        const Tetrahedron& cell = cells[static_cast<size_t>(tetrahedronIndex)];
        const Vector3f p0 = PositionOf(data.m_Positions, cell.indices[0]);
        const Vector3f p1 = PositionOf(data.m_Positions, cell.indices[1]);
        const Vector3f p2 = PositionOf(data.m_Positions, cell.indices[2]);
        if (IsInnerTetrahedron(cell))
        {
            // The matrix turns the offset from the fourth probe into the first three weights, and
            // the fourth completes the sum to 1: 0.2, 0.3 and 0.1 leave 0.4. At the fourth probe
            // itself the offset is zero and the weights are 0, 0, 0, 1.
            const Vector3f d = position - PositionOf(data.m_Positions, cell.indices[3]);
            const Matrix3x4f& e = cell.matrix;
            for (int row = 0; row < 3; ++row)
                weights[row] = e.Get(row, 0) * d.x + e.Get(row, 1) * d.y + e.Get(row, 2) * d.z;
            weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
        }
        else
        {
            CalculateHullWeights(p0, p1, p2, data.m_Tetrahedralization.m_HullRays, position, cell, weights, hullOffset);
        }
        // Must precede the sign test: NaN fails every comparison, so the walk would carry on with
        // meaningless weights.
        if (!std::isfinite(weights[0]) || !std::isfinite(weights[1]) || !std::isfinite(weights[2]) || !std::isfinite(weights[3]))
        {
            // A cell without area, or values that overflow: no probe light rather than NaN in the shaders.
            weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
            return;
        }
        // No negative weight means that the position lies in this cell, so the index and weights
        // stand.
        if (weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f && weights[3] >= 0.0f)
            return;
        // Back where we were two steps ago: the walk would oscillate.
        if (tetrahedronIndex == beforePrevious)
            return;
        // The smallest weight names the face to cross. Weights 0.5, -0.4, 1.1, -0.2 choose face 1,
        // and face 3 remains when no other weight is smaller.
        int face = 3;
        if (weights[0] < weights[1] && weights[0] < weights[2] && weights[0] < weights[3])
            face = 0;
        else if (weights[1] < weights[2] && weights[1] < weights[3])
            face = 1;
        else if (weights[2] < weights[3])
            face = 2;
        // The history is two cells deep: a walk through 5, 8, 5 stops at the second 5 and keeps
        // that cell's weights, even if one is negative.
        beforePrevious = previous;
        previous = tetrahedronIndex;
        const int next = cell.neighbors[face];
        // Validated data never leaves the cells; anything else ends the walk here.
        if (next < 0 || next >= n)
            return;
        tetrahedronIndex = next;
    }
}

// --- The render loops' context ---

void GetLightProbeContext(LightProbeContext& context)
{
    if (const RenderSettings* settings = GetRenderSettings())
        context.ambientSH = settings->GetRenderingAmbientProbe();
    // Cleared before the early return, so a reused context cannot keep pointers into probes that
    // are no longer active.
    context.data = nullptr;
    context.baked = nullptr;
    context.bakedCount = context.occlusionCount = context.realtimeCount = 0;
    context.occlusion = nullptr;
    context.realtime = nullptr;
    LightmapSettings* lightmaps = GetLightmapSettings();
    const LightProbes* probes = GetLightProbes();
    if (probes == nullptr || probes->GetPositionCount() == 0)
        return;
    // lightmaps cannot be null here, because GetLightProbes answers null when there are no
    // lightmap settings.
    context.realtimeFactor = lightmaps->GetGISettings().m_IndirectOutputScale;
    context.data = &probes->GetData();
    context.baked = probes->GetBakedCoefficients().data();
    context.bakedCount = probes->GetBakedCoefficients().size();
    context.occlusion = probes->GetBakedLightOcclusion().data();
    context.occlusionCount = probes->GetBakedLightOcclusion().size();
    if (const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients())
    {
        context.realtime = realtime->data();
        context.realtimeCount = realtime->size();
    }
}

void FindLightProbeTetrahedron(const LightProbeContext& context, const Vector3f& position, LightProbeInterpolation& interpolation)
{
    if (context.data == nullptr || context.data->m_Tetrahedralization.m_Tetrahedra.empty())
    {
        // InterpolateLightProbeSH takes -1 as no cell: it adds nothing and answers 1. The next
        // search with cells present starts again from cell 0.
        interpolation.tetrahedronIndex = -1;
        return;
    }
    int index = interpolation.tetrahedronIndex;
    GetLightProbeInterpolationWeights(*context.data, position, index, interpolation.weights, interpolation.hullOffset);
    interpolation.tetrahedronIndex = index;
}

void GetLightProbeCoefficients(const LightProbeContext& context, int32_t probeIndex, SphericalHarmonicsL2& out)
{
    // Zeroing first lets a probe outside the baked array still receive its realtime part. Baked
    // 0.5 with realtime 0.25 and a factor of 2 gives 1.
    out.SetZero();
    if (probeIndex < 0)
        return;
    const size_t k = static_cast<size_t>(probeIndex);
    if (k < context.bakedCount)
        out = context.baked[k];
    if (context.realtime != nullptr && k < context.realtimeCount)
        out.AddWeighted(context.realtime[k], context.realtimeFactor);
}

float AddLightProbeSH(const LightProbeContext& context, int32_t probeIndex, int32_t bakedLightIndex, SphericalHarmonicsL2& sh)
{
    if (context.data == nullptr)
        return 1.0f;
    SphericalHarmonicsL2 probe;
    GetLightProbeCoefficients(context, probeIndex, probe);
    // Adds to what sh already holds, so the caller must initialize it.
    sh += probe;
    return OcclusionOf(context, probeIndex, bakedLightIndex);
}

float InterpolateLightProbeSH(const LightProbeContext& context, const LightProbeInterpolation& interpolation,
                              int32_t bakedLightIndex, SphericalHarmonicsL2& sh)
{
    if (context.data == nullptr)
        return 1.0f;
    const dynamic_array<Tetrahedron>& cells = context.data->m_Tetrahedralization.m_Tetrahedra;
    if (interpolation.tetrahedronIndex < 0 || static_cast<size_t>(interpolation.tetrahedronIndex) >= cells.size())
        return 1.0f;
    const Tetrahedron& cell = cells[static_cast<size_t>(interpolation.tetrahedronIndex)];
    // An outer cell's fourth index is a marker, not a probe, so only the hull triangle's three
    // corners are blended.
    const int vertices = IsInnerTetrahedron(cell) ? 4 : 3;
    float occlusion = 0.0f;
    SphericalHarmonicsL2 probe;
    for (int v = 0; v < vertices; ++v)
    {
        GetLightProbeCoefficients(context, cell.indices[v], probe);
        sh.AddWeighted(probe, interpolation.weights[v]);
        // Occlusion is blended with the same weights as the light: four probes at 0.25 each, one
        // fully occluded and three at 1, give 0.75.
        occlusion += interpolation.weights[v] * OcclusionOf(context, cell.indices[v], bakedLightIndex);
    }
    // Without occlusion data the sum would only repeat the total of the weights, which may be off
    // 1 by rounding or 0 after a degenerate cell, so exactly 1 is returned.
    return context.occlusionCount == 0 ? 1.0f : occlusion;
}

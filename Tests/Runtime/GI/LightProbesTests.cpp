// Light probes: the tetrahedron walk on a small hand-made set, the hull-offset solves, blending with
// occlusion and realtime coefficients, and the stored form with its checks after reading.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GI/LightProbeContext.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
// Builds one tetrahedron from plain numbers. Slot k of indices, neighbors and the blended weights
// belong together, so neighbors[k] is where the walk goes when weight k is the negative one it
// follows. Only the 3 x 3 part of the matrix is written. A stored tetrahedron takes 80 bytes, 16 +
// 16 for the two index arrays and 48 for the matrix, so three more floats keep whatever the
// Tetrahedron constructor gave them.
Tetrahedron Cell(int i0, int i1, int i2, int i3, int n0, int n1, int n2, int n3, const float rows[3][3])
{
    Tetrahedron cell;
    const int indices[4] = {i0, i1, i2, i3}, neighbors[4] = {n0, n1, n2, n3};
    for (int i = 0; i < 4; ++i)
    {
        cell.indices[i] = indices[i];
        cell.neighbors[i] = neighbors[i];
    }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            cell.matrix.Get(row, column) = rows[row][column];
    return cell;
}

// Probes 0-2 on the axes, 3 at the origin, 4 at (1, 1, 1): tetrahedron 0 (0, 1, 2, 3) and 1 (0, 1, 2,
// 4) share the face x + y + z = 1 (opposite vertex 3 in both); 0's third neighbour is 1 as well, so a
// point behind both makes the walk turn back. Tetrahedron 2 only lengthens the walk's step limit.
constexpr float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Inverse of the edge vectors from probe 4 to probes 0-2, which are (0, -1, -1), (-1, 0, -1) and
// (-1, -1, 0). Multiplied by point minus probe 4 it gives the first three weights, and the fourth
// is 1 minus their sum. For (0.6, 0.6, 0.6) the difference is -0.4 on each axis, so each row gives
// -0.2 + 0.2 + 0.2 = 0.2 and the fourth weight is 0.4.
constexpr float kMirror[3][3] = {{0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}};

// Gives each test a fresh five-probe set with three tetrahedra, so a test may change or damage the
// data freely. The expected numbers in the tests below depend on the values put in here.
class LightProbesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        probes = NewObject<LightProbes>();
        LightProbeData& data = probes->GetData();
        const Vector3f positions[5] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}};
        data.m_Positions.assign(positions, positions + 5);
        // One ray per position is required, or the tetrahedra are dropped on reading. Zero rays
        // also make the leading coefficients of the hull solves vanish, which the in-plane case of
        // HullOffsetSolves relies on.
        data.m_Tetrahedralization.m_HullRays.resize_initialized(5, Vector3f(0, 0, 0));
        // The matrix can be the identity because probe 3 is the origin and the edges to probes 0-2
        // are the unit axes: the first three weights are simply x, y and z. Faces 0 and 1 name the
        // cell itself as neighbour, so the walk has nowhere else to go through them.
        data.m_Tetrahedralization.m_Tetrahedra.push_back(Cell(0, 1, 2, 3, 0, 0, 1, 1, kIdentity));
        data.m_Tetrahedralization.m_Tetrahedra.push_back(Cell(0, 1, 2, 4, 1, 1, 1, 0, kMirror));
        data.m_Tetrahedralization.m_Tetrahedra.push_back(Cell(0, 1, 2, 3, 2, 2, 2, 2, kIdentity));
        for (int i = 0; i < 5; ++i)
        {
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            // The constant term is the probe's number plus one, so a blended value shows which
            // probes went in and with what weight.
            sh.sh[0] = static_cast<float>(i + 1);
            probes->GetBakedCoefficients().push_back(sh);
        }
        probes->GetBakedLightOcclusion().resize_initialized(5, LightProbeOcclusion{});
    }
    void TearDown() override { DestroyAndFreeObject(probes); }

    // Borrows pointers into the probe object's arrays and copies nothing. The context must not
    // outlive the object, and it has to be taken again if one of the arrays is resized. No
    // realtime coefficients are set here; a test that wants them fills those fields itself.
    LightProbeContext Context() const
    {
        LightProbeContext context;
        context.data = &probes->GetData();
        context.baked = probes->GetBakedCoefficients().data();
        context.bakedCount = probes->GetBakedCoefficients().size();
        context.occlusion = probes->GetBakedLightOcclusion().data();
        context.occlusionCount = probes->GetBakedLightOcclusion().size();
        return context;
    }
    // Writes the object with options 0 and returns the bytes. The transfer also fires the change
    // callbacks, so a test that counts them has to allow for this call or make it before
    // registering.
    std::vector<uint8_t> Written() const
    {
        return WriteWithOptions(0, [&](StreamWriter& w) { probes->VirtualTransfer(w); });
    }

    LightProbes* probes = nullptr;
};

// The callback gets back the pointer given at registration, here the test's own counter. Each test
// that registers it must unregister the same function and pointer before returning, because the
// counter is a local variable.
void OnChanged(void* counter)
{
    ++*static_cast<int*>(counter);
}
} // namespace

TEST_F(LightProbesTest, TheWalkFindsTheCellFromAnyStart)
{
    struct Case
    {
        Vector3f point;
        // The index is both input and output: a renderer can pass the cell found last time and
        // gets the new one in its place.
        int start;
        int expected;
        float weights[4];
    };
    // A traced step: (0.6, 0.6, 0.6) in cell 0 has the weights 0.6, 0.6, 0.6 and 1 - 1.8 = -0.8.
    // The negative weight is slot 3, whose neighbour is cell 1, and there no weight is negative,
    // so the walk ends. The starts -5 and 3 lie just outside what the three cells allow, at or
    // beyond either end.
    const Case cases[] = {
        {{0.1f, 0.2f, 0.3f}, 0, 0, {0.1f, 0.2f, 0.3f, 0.4f}},
        {{0.1f, 0.2f, 0.3f}, 1, 0, {0.1f, 0.2f, 0.3f, 0.4f}},     // a stale index walks back
        {{0.6f, 0.6f, 0.6f}, 0, 1, {0.2f, 0.2f, 0.2f, 0.4f}},     // across the shared face
        {{0.6f, 0.6f, 0.6f}, -5, 1, {0.2f, 0.2f, 0.2f, 0.4f}},    // restarts at 0
        {{0.6f, 0.6f, 0.6f}, 3, 1, {0.2f, 0.2f, 0.2f, 0.4f}},     // n restarts at 0
        {{0.25f, 0.25f, 0.5f}, 0, 0, {0.25f, 0.25f, 0.5f, 0.0f}}, // on the shared face: either side
        {{0.25f, 0.25f, 0.5f}, 1, 1, {0.25f, 0.25f, 0.5f, 0.0f}},
        {{-1, -1, -1}, 0, 0, {-1, -1, -1, 4}},                     // 0 -> 1 -> 0: stops with 0's weights
    };
    for (const Case& c : cases)
    {
        int index = c.start;
        // 9 is not an expected weight, so a slot the call fails to write shows up in the
        // comparison.
        float weights[4] = {9, 9, 9, 9};
        float hullOffset = 0.0f;
        GetLightProbeInterpolationWeights(probes->GetData(), c.point, index, weights, hullOffset);
        EXPECT_EQ(index, c.expected) << "from " << c.start;
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(weights[i], c.weights[i], 1e-5f) << "weight " << i << " from " << c.start;
    }

    // No tetrahedra: nothing is touched, and the render loops' search reports -1.
    LightProbeData empty;
    // The odd starting values exist only to be found unchanged after the call.
    int index = 7;
    float weights[4] = {9, 9, 9, 9};
    float hullOffset = 5.0f;
    GetLightProbeInterpolationWeights(empty, Vector3f(0, 0, 0), index, weights, hullOffset);
    EXPECT_EQ(index, 7);
    EXPECT_EQ(weights[0], 9.0f);
    LightProbeContext context;
    context.data = &empty;
    LightProbeInterpolation interpolation;
    // Starts from an index left by an earlier search, so the -1 below must have been written by
    // this one.
    interpolation.tetrahedronIndex = 4;
    FindLightProbeTetrahedron(context, Vector3f(0, 0, 0), interpolation);
    EXPECT_EQ(interpolation.tetrahedronIndex, -1);
}

// The cubic takes a, b, c of t³ + at² + bt + c with the leading 1 left out, while the quadratic
// takes all three coefficients of at² + bt + c. The root wanted is the offset outward from the
// hull, which is why a non-negative one is preferred.
TEST_F(LightProbesTest, HullOffsetSolves)
{
    EXPECT_DOUBLE_EQ(SolveHullOffsetCubic(3, 3, 1), -1.0) << "(t + 1)³: the triple root, no division by zero";
    EXPECT_NEAR(SolveHullOffsetCubic(0, 0, -8), 2.0, 1e-9) << "one real root";
    EXPECT_NEAR(SolveHullOffsetCubic(-2, -1, 2), 1.0, 1e-6) << "roots -1, 1, 2: the smallest not below 0";
    // With no root at or above 0 the one nearest to the hull is taken, here -1.
    EXPECT_NEAR(SolveHullOffsetCubic(6, 11, 6), -1.0, 1e-6) << "roots -1, -2, -3: the largest";
    // The coefficients differ from those of (t - 1)³ by 1e-12, so the three roots nearly coincide
    // and rounding can push the arc-cosine argument out of its range. Without a clamp the result
    // would be NaN.
    EXPECT_TRUE(std::isfinite(SolveHullOffsetCubic(-3, 3 - 1e-12, -1))) << "an arc-cosine argument just past 1";
    EXPECT_EQ(SolveHullOffsetQuadratic(0, 0, 4), 0.0f) << "a = b = 0: the hull triangle itself";
    EXPECT_FLOAT_EQ(SolveHullOffsetQuadratic(0, 2, -4), 2.0f) << "a line";
    // The roots are -2 and 2, and the positive one is returned.
    EXPECT_FLOAT_EQ(SolveHullOffsetQuadratic(1, 0, -4), 2.0f);
    EXPECT_EQ(SolveHullOffsetQuadratic(1, 0, 4), 0.0f) << "no real root";

    // The inner side of an outer cell's face steps back inside: (0, 0, 0, -1).
    Tetrahedron cell;
    cell.indices[0] = 0;
    cell.indices[1] = 1;
    cell.indices[2] = 2;
    // An outer cell has only three probes, the corners of a hull triangle. The fourth index holds
    // this marker instead of a probe number and selects the quadratic solve.
    cell.indices[3] = kOuterCellQuadratic;
    float weights[4];
    float hullOffset = 0.0f;
    const LightProbeData& data = probes->GetData();
    // (h2 - h0) x (h1 - h0) of the axes' triangle points to the origin's side.
    CalculateHullWeights(data.m_Positions[0], data.m_Positions[1], data.m_Positions[2], data.m_Tetrahedralization.m_HullRays,
                         Vector3f(2, 2, 2), cell, weights, hullOffset);
    // The cross product of the axes' triangle is (-1, -1, -1), and its dot product with (2, 2, 2)
    // - (1, 0, 0) = (1, 2, 2) is -5. A negative result counts as the inner side, although the
    // point is far from the origin: the winding of the three corners decides, not the position of
    // the other probes.
    EXPECT_EQ(weights[3], -1.0f);
    EXPECT_LT(hullOffset, 0.0f);
    // With zero coefficients the quadratic gives t = 0: the point's weights in the face's own plane.
    CalculateHullWeights(data.m_Positions[0], data.m_Positions[1], data.m_Positions[2], data.m_Tetrahedralization.m_HullRays,
                         Vector3f(0.2f, 0.3f, 0.5f), cell, weights, hullOffset);
    // The point's coordinates sum to 1, so it lies in the triangle's plane and passes the side
    // test. The weights are then its barycentric coordinates, which for this triangle are x, y and
    // z.
    EXPECT_EQ(hullOffset, 0.0f);
    EXPECT_NEAR(weights[0], 0.2f, 1e-5f);
    EXPECT_NEAR(weights[1], 0.3f, 1e-5f);
    EXPECT_NEAR(weights[2], 0.5f, 1e-5f);
    EXPECT_EQ(weights[3], 0.0f);
}

TEST_F(LightProbesTest, BlendingWithOcclusionAndRealtimeCoefficients)
{
    LightProbeInterpolation interpolation;
    interpolation.tetrahedronIndex = 1;
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    for (int i = 0; i < 4; ++i)
        interpolation.weights[i] = weights[i];
    // Probe 4 is the last corner of tetrahedron 1 and so carries the weight 0.4. It is the only
    // probe with occlusion stored for light 3.
    probes->GetBakedLightOcclusion()[4] = LightProbeOcclusion{3, 0.5f};

    SphericalHarmonicsL2 sh;
    sh.SetZero();
    const LightProbeContext context = Context();
    // Probes without an entry for the light count as unoccluded, with factor 1. The three others
    // add 0.6 and probe 4 adds 0.4 * 0.5 = 0.2, giving 0.8. The blended constant is 0.1 + 0.4 +
    // 0.9 + 2.0 = 3.4.
    EXPECT_NEAR(InterpolateLightProbeSH(context, interpolation, 3, sh), 0.6f + 0.4f * 0.5f, 1e-6f);
    EXPECT_NEAR(sh.sh[0], 0.1f * 1 + 0.2f * 2 + 0.3f * 3 + 0.4f * 5, 1e-5f);
    sh.SetZero();
    EXPECT_FLOAT_EQ(InterpolateLightProbeSH(context, interpolation, -1, sh), 1.0f) << "the unset -2 never matches -1";
    interpolation.tetrahedronIndex = -1;
    sh.SetZero();
    EXPECT_EQ(InterpolateLightProbeSH(context, interpolation, 3, sh), 1.0f);
    EXPECT_EQ(sh.sh[0], 0.0f) << "no tetrahedron, no probe light";

    // Realtime coefficients of the wrong size are ignored; attached ones add factor x realtime.
    int changes = 0;
    GetLightProbesChangedCallbacks().Register(nullptr, &OnChanged, &changes);
    dynamic_array<SphericalHarmonicsL2> wrong(MemoryLabel::Test);
    // Two coefficients against five positions: the set call must refuse the array, keep the former
    // state and send no notification.
    wrong.resize_initialized(2, SphericalHarmonicsL2{});
    probes->SetRealtimeCoefficients(&wrong);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(changes, 0);
    dynamic_array<SphericalHarmonicsL2> realtime(MemoryLabel::Test);
    realtime.resize_initialized(5, SphericalHarmonicsL2{});
    realtime[2].sh[0] = 10.0f;
    probes->SetRealtimeCoefficients(&realtime);
    EXPECT_EQ(changes, 1);
    LightProbeContext withRealtime = Context();
    // The context is filled by hand, separately from the array attached to the object. The blend
    // sees realtime light only through these three fields.
    withRealtime.realtime = realtime.data();
    withRealtime.realtimeCount = realtime.size();
    withRealtime.realtimeFactor = 0.5f;
    SphericalHarmonicsL2 probe;
    GetLightProbeCoefficients(withRealtime, 2, probe);
    // Probe 2 has the baked constant 3, and the realtime 10 is scaled by 0.5 before it is added: 3
    // + 5 = 8.
    EXPECT_FLOAT_EQ(probe.sh[0], 3.0f + 5.0f);
    // Both arrays hold five entries, so index 9 must give zeroed coefficients and not a read past
    // the end.
    GetLightProbeCoefficients(withRealtime, 9, probe);
    EXPECT_EQ(probe.sh[0], 0.0f) << "past the arrays";
    // Detaches the array before it goes out of scope at the end of the test. Removing it counts as
    // a change as well.
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(changes, 2);
    GetLightProbesChangedCallbacks().Unregister(&OnChanged, &changes);
}

// The sets go in with the larger first hash word in front, so the lookup cannot count on its input
// being in hash order. It is built after both sets are added and answers from what was there at
// that moment or later builds.
TEST_F(LightProbesTest, ProbeSetLookup)
{
    ProbeSetIndex a, b;
    a.m_Hash.u64[0] = 5;
    a.m_Offset = 10;
    b.m_Hash.u64[0] = 1;
    b.m_Hash.u64[1] = 9;
    b.m_Offset = 20;
    probes->GetData().m_ProbeSets.push_back(a);
    probes->GetData().m_ProbeSets.push_back(b);
    probes->BuildProbeSetLookup();
    EXPECT_EQ(probes->FindProbeSetOffset(a.m_Hash), 10);
    EXPECT_EQ(probes->FindProbeSetOffset(b.m_Hash), 20);
    Hash128 missing;
    // Shares the first word with b but not the second, so a comparison of half the hash would
    // wrongly return 20.
    missing.u64[0] = 1;
    EXPECT_EQ(probes->FindProbeSetOffset(missing), -1);
}

TEST_F(LightProbesTest, StoredFormRoundTripsAndNotifies)
{
    probes->GetBakedLightOcclusion()[1] = LightProbeOcclusion{7, 0.25f};
    ProbeSetIndexMapPair later, earlier;
    later.first.u64[0] = 9;
    later.second = 1;
    earlier.first.u64[0] = 2;
    earlier.second = 2;
    probes->GetData().m_NonTetrahedralizedProbeSetIndexMap.push_back(later);
    probes->GetData().m_NonTetrahedralizedProbeSetIndexMap.push_back(earlier);
    // Written before the callback is registered, so this transfer does not count in the changes
    // below.
    const std::vector<uint8_t> bytes = Written();

    int changes = 0;
    GetLightProbesChangedCallbacks().Register(nullptr, &OnChanged, &changes);
    LightProbes* copy = NewObject<LightProbes>();
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { copy->VirtualTransfer(r); });
    EXPECT_EQ(changes, 1) << "every transfer ends with the change callbacks";
    const LightProbeData& data = copy->GetData();
    ASSERT_EQ(data.m_Tetrahedralization.m_Tetrahedra.size(), 3u);
    EXPECT_EQ(data.m_Tetrahedralization.m_Tetrahedra[1].indices[3], 4);
    EXPECT_EQ(data.m_Tetrahedralization.m_Tetrahedra[1].matrix.Get(0, 1), -0.5f);
    EXPECT_EQ(data.m_Positions[4].y, 1.0f);
    EXPECT_EQ(copy->GetBakedCoefficients()[4].sh[0], 5.0f);
    EXPECT_EQ(copy->GetBakedLightOcclusion()[0].m_BakedLightIndex, kUnsetBakedLightIndex);
    EXPECT_EQ(copy->GetBakedLightOcclusion()[1].m_BakedLightIndex, 7);
    EXPECT_EQ(copy->GetBakedLightOcclusion()[1].m_Occlusion, 0.25f);
    ASSERT_EQ(data.m_NonTetrahedralizedProbeSetIndexMap.size(), 2u);
    EXPECT_EQ(data.m_NonTetrahedralizedProbeSetIndexMap[0].second, 2) << "a map out of key order is sorted";

    // Byte layout: 80 per tetrahedron, 12 per position and hull ray, 20 per map pair, 108 per SH, 16
    // per occlusion element; and the converting reader reads it through its own type tree.
    LightProbes* empty = NewObject<LightProbes>();
    // An empty object still writes its fixed fields and array lengths. Subtracting its size leaves
    // the array contents alone: 240 + 120 + 40 + 540 + 80 = 1020 bytes.
    const std::vector<uint8_t> none = WriteWithOptions(0, [&](StreamWriter& w) { empty->VirtualTransfer(w); });
    DestroyAndFreeObject(empty);
    EXPECT_EQ(bytes.size() - none.size(), 3u * 80 + 5 * 12 * 2 + 2 * 20 + 5 * 108 + 5 * 16);
    TypeTree tree(MemoryLabel::Test);
    // Describes the layout by running the same transfer function with a builder in place of a
    // stream, so the tree cannot drift away from what the writer produces.
    TypeTreeBuilder builder(0, tree, probes, 0);
    builder.BeginTransfer("Base", "LightProbes", probes, kNoTransferMetaFlags);
    probes->VirtualTransfer(builder);
    builder.EndTransfer();
    const TypeTreeIterator element = tree.Root().FindChild("m_Data.m_Positions.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_EQ(element.GetNode().m_MetaFlags & 0x200000u, 0x200000u);
    EXPECT_EQ(element.FirstChild().GetNode().m_ByteSize, 4);
    const TypeTreeIterator matrix = tree.Root().FindChild("m_Data.m_Tetrahedralization.m_Tetrahedra.Array.data.matrix");
    ASSERT_FALSE(matrix.IsNull());
    EXPECT_STREQ(matrix.FirstChild().Next().Name(), "e01") << "stored row by row";
    LightProbes* converted = NewObject<LightProbes>();
    EXPECT_TRUE(ReadConverted(tree, bytes, *converted, "LightProbes", 0, nullptr, false));
    EXPECT_EQ(converted->GetBakedLightOcclusion()[1].m_Occlusion, 0.25f);
    EXPECT_EQ(converted->GetData().m_Tetrahedralization.m_Tetrahedra.size(), 3u);
    // The four are the plain read into copy, the write of the empty object, the tree builder and
    // the converting read. Another transfer added between registration and here changes the
    // number.
    EXPECT_EQ(changes, 4) << "the writer and the type-tree builder notify too";
    GetLightProbesChangedCallbacks().Unregister(&OnChanged, &changes);
    DestroyAndFreeObject(copy);
    DestroyAndFreeObject(converted);
}

// Each case damages one thing, stores the result and reads it back. The reader must report the
// matching error once, drop the whole tetrahedralization and keep the other arrays.
TEST_F(LightProbesTest, ACorruptTetrahedralizationLoadsWithoutTetrahedra)
{
    struct Case
    {
        const char* fault;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*breakIt)(LightProbeData&);
    };
    // The values sit right at the limits: with five probes and three tetrahedra the first numbers
    // out of range are 5 and 3, and -1 is the first below.
    const Case cases[] = {
        {"a tetrahedron names a probe outside the positions", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].indices[3] = 5; }},
        {"a tetrahedron names a probe outside the positions", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].indices[1] = -1; }},
        {"a tetrahedron names a neighbour outside the tetrahedra", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[2].neighbors[0] = 3; }},
        {"the hull rays are not one per probe position", [](LightProbeData& d) { d.m_Tetrahedralization.m_HullRays.pop_back(); }},
    };
    const LightProbeData good = probes->GetData();
    for (const Case& c : cases)
    {
        // Undoes the damage of the previous case, so that faults do not pile up and each message
        // has a single cause.
        probes->GetData() = good;
        c.breakIt(probes->GetData());
        const std::vector<uint8_t> bytes = Written();
        LightProbes* read = NewObject<LightProbes>();
        LogCapture log;
        ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& r) { read->VirtualTransfer(r); });
        EXPECT_EQ(log.CountContaining(c.fault, kLogTypeError), 1u) << c.fault;
        // Dropping only the bad tetrahedron would shift the numbers of those behind it and leave
        // neighbours pointing at the wrong cells.
        EXPECT_TRUE(read->GetData().m_Tetrahedralization.m_Tetrahedra.empty());
        EXPECT_EQ(read->GetPositionCount(), 5) << "the rest still loads";
        int index = 0;
        float weights[4];
        float hullOffset = 0.0f;
        // Only has to return: with no tetrahedra the walk leaves its outputs alone, so the unset
        // weights are never read.
        GetLightProbeInterpolationWeights(read->GetData(), Vector3f(0, 0, 0), index, weights, hullOffset);
        DestroyAndFreeObject(read);
    }
}

/*
 * Checks gaitmor's in-place allocator, vector and quaternion kernels, and skeleton and pose
 * functions against small double-precision models of the same formulas. Float inputs are widened
 * with ToD, run through Mul, Rotate, Compose or Relative, and compared with the kernel result
 * through ExpectNear. Where a kernel is also called with an explicit backend, SameBits demands
 * identical bytes from the scalar and vector forms. Transforms() supplies the shared inputs, both
 * to the kernel tests and as the local poses of PoseFixture. The pose tests set up parents and
 * locals first, then compute globals, then compare them with a recursive reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/gaitmor/InPlaceAllocator.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"

using namespace gaitmor;
using gaitmor::math::affineX;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;
using gaitmor::memory::ChainedAllocator;
using gaitmor::memory::InPlaceAllocator;

namespace
{
// Plain double-precision forms of the same formulas.
struct D3
{
    double x, y, z;
};
struct D4
{
    double x, y, z, w;
};
struct DX
{
    D3 t;
    D4 q;
    D3 s;
};

D4 ToD(const float4& q) { return {q.x, q.y, q.z, q.w}; }
// The fourth lane of float3 is dropped here, so checks on pad have to be made separately.
D3 ToD(const float3& v) { return {v.x, v.y, v.z}; }
DX ToD(const xform& x) { return {ToD(x.t), ToD(x.q), ToD(x.s)}; }

// Hamilton product: rotating by Mul(a, b) applies b first and then a, which is why parents stand
// on the left below.
D4 Mul(const D4& a, const D4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
D4 Conj(const D4& q) { return {-q.x, -q.y, -q.z, q.w}; }
// Computes q * v * conj(q) with v as a pure quaternion. The conjugate stands in for the inverse,
// so q must have unit length.
D3 Rotate(const D4& q, const D3& v)
{
    const D4 r = Mul(Mul(q, D4{v.x, v.y, v.z, 0}), Conj(q));
    return {r.x, r.y, r.z};
}
// Magnitudes below 1e-9 give 1 instead of a huge or infinite quotient: 5e-10 gives 1, while 1e-8
// gives 1e8. The sign is lost in the tiny case.
double SafeRcp(double s) { return std::fabs(s) < 1e-9 ? 1.0 : 1.0 / s; }
DX Compose(const DX& p, const DX& c)
{
    // The child offset is scaled in the parent's axes before it is rotated; swapping the two steps
    // changes the result whenever the parent scales differ.
    const D3 r = Rotate(p.q, {c.t.x * p.s.x, c.t.y * p.s.y, c.t.z * p.s.z});
    // Scales multiply lane by lane and never enter the rotation, so this form cannot hold shear
    // and a negative scale leaves the quaternion product as it is.
    return {{p.t.x + r.x, p.t.y + r.y, p.t.z + r.z}, Mul(p.q, c.q), {p.s.x * c.s.x, p.s.y * c.s.y, p.s.z * c.s.z}};
}
DX Relative(const DX& p, const DX& g)
{
    // Undoes Compose in reverse order: subtract the parent translation, rotate by the conjugate,
    // then divide by the scale. It recovers the child only if no parent scale lane is under the
    // SafeRcp threshold.
    const D3 r = Rotate(Conj(p.q), {g.t.x - p.t.x, g.t.y - p.t.y, g.t.z - p.t.z});
    return {{r.x * SafeRcp(p.s.x), r.y * SafeRcp(p.s.y), r.z * SafeRcp(p.s.z)},
            Mul(Conj(p.q), g.q),
            {g.s.x * SafeRcp(p.s.x), g.s.y * SafeRcp(p.s.y), g.s.z * SafeRcp(p.s.z)}};
}

// The arguments must not all be zero, since the length is used as a divisor without a check.
float4 Normalized(float x, float y, float z, float w)
{
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / n, y / n, z / n, w / n};
}
xform X(float3 t, float4 q, float3 s)
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

constexpr double kTolerance = 2e-6;

// Compares x, y and z only; the pad lane is not looked at.
void ExpectNear(const float3& a, const D3& b, double tolerance = kTolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
void ExpectNear(const float4& a, const D4& b, double tolerance = kTolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}
void ExpectNear(const xform& a, const DX& b, double tolerance = kTolerance)
{
    ExpectNear(a.t, b.t, tolerance);
    ExpectNear(a.q, b.q, tolerance);
    ExpectNear(a.s, b.s, tolerance);
}
template <class T>
bool SameBits(const T& a, const T& b)
{
    // Stricter than ==: 0.0f and -0.0f count as different, and the fourth lane of a float3 is
    // compared too.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Order and length matter: PoseFixture takes entries 0 to 4 as the locals of its five nodes, and
// other tests pick entries by index. The scales set here are nonzero, which the Compose and
// Relative round trip relies on, and the rotations are of unit length.
const std::vector<xform>& Transforms()
{
    static const std::vector<xform> cases = {
        xform(),
        X({1, 2, 3, 0}, Normalized(0.1f, 0.7f, -0.2f, 0.6f), {1, 1, 1, 1}),
        X({-4, 0.5f, 2, 0}, Normalized(-0.3f, 0.2f, 0.9f, 0.1f), {2, 0.5f, 3, 1}),
        X({0.25f, -1, 7, 0}, Normalized(0.5f, -0.5f, 0.5f, 0.5f), {-1, 1, 1, 1}), // mirrored
        X({3, 3, -3, 0}, Normalized(0, 0, 0.38268343f, 0.92387953f), {-1, -1, 2, 1}),
    };
    return cases;
}
} // namespace

TEST(GaitmorAllocators, InPlaceAllocatorAlignsAndRefusesWhatDoesNotFit)
{
    alignas(16) uint8_t storage[128];
    uint8_t* base = storage + 4; // an address ending in ...4
    // The usable range is storage + 4 up to storage + 104. The first request is aligned up from 4
    // to 8 and moves the cursor to 16; 96 more bytes would reach 112, while 88 end exactly at 104.
    // A request for zero bytes still succeeds when the range is full.
    InPlaceAllocator allocator(base, 100);
    EXPECT_EQ(allocator.Allocate(8, 8), storage + 8);
    EXPECT_EQ(allocator.Allocate(96, 4), nullptr);
    EXPECT_EQ(allocator.GetCursor(), storage + 16) << "a refused request leaves the cursor";
    EXPECT_EQ(allocator.Allocate(88, 1), storage + 16) << "exactly to the end still fits";
    EXPECT_EQ(allocator.Allocate(1, 1), nullptr);
    EXPECT_EQ(allocator.Allocate(0, 1), storage + 104);
}

TEST(GaitmorKernels, QuaternionKernelsMatchDoublePrecision)
{
    const std::vector<float4> quats = {{0, 0, 0, 1}, Normalized(0.1f, 0.7f, -0.2f, 0.6f), Normalized(-0.3f, 0.2f, 0.9f, 0.1f),
                                       Normalized(1, 0, 0, 0), Normalized(0.5f, 0.5f, -0.5f, 0.5f)};
    const std::vector<float3> vectors = {{1, 0, 0, 7}, {0.5f, -2, 3, -1}, {100, 0.001f, -50, 0}};
    for (const float4& a : quats)
    {
        ExpectNear(math::QuatConj(a), Conj(ToD(a)));
        for (const float4& b : quats)
        {
            ExpectNear(math::QuatMul(a, b), Mul(ToD(a), ToD(b)));
            // A tolerance would let the two backends drift apart by a rounding step; this fails on
            // a single differing bit.
            EXPECT_TRUE(SameBits(math::QuatMul<Float4Scalar>(a, b), math::QuatMul<Float4Native>(a, b)));
        }
        for (const float3& v : vectors)
        {
            const float3 r = math::QuatRotate(a, v);
            // The allowed error grows with the vector, as float rounding does: for {100, 0.001,
            // -50} it is 1e-4 * 151, about 0.015.
            ExpectNear(r, Rotate(ToD(a), ToD(v)), 1e-4 * (1 + std::fabs(v.x) + std::fabs(v.z)));
            EXPECT_EQ(r.pad, v.pad) << "the w lane passes through";
            EXPECT_TRUE(SameBits(math::QuatRotate<Float4Scalar>(a, v), r));
        }
    }
    // Normalising is full single precision after the estimate's refinement.
    for (const float4& q : std::vector<float4>{{1, 2, 3, 4}, {0.001f, 0, 0, 0.002f}, {-5e3f, 2e3f, 1, 1}})
    {
        // Each factor is widened before multiplying, so the reference length does not carry float
        // rounding of its own.
        const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
        ExpectNear(math::QuatNormalize(q), D4{q.x / n, q.y / n, q.z / n, q.w / n}, 3e-7);
        EXPECT_TRUE(SameBits(math::QuatNormalize<Float4Scalar>(q), math::QuatNormalize<Float4Native>(q)));
    }
    // 9 + 16 + 144 is 169, so the length is 13. Were the 99 in the pad lane counted, the result
    // would be near 0.01 instead of 0.077.
    EXPECT_NEAR(math::RcpLength(float3{3, 4, 12, 99}), 1.0 / 13.0, 1e-8);
}

TEST(GaitmorKernels, SafeRcpScaleTreatsTinyLanesAsOne)
{
    struct Case
    {
        float in;
        float out;
    };
    // The cases sit on both sides of the 1e-9 threshold and cover both signs. Negative zero and
    // -9.9e-10 must give plus one, not minus one.
    const Case cases[] = {{2, 0.5f}, {-4, -0.25f}, {0, 1}, {-0.0f, 1}, {5e-10f, 1}, {-9.9e-10f, 1}, {1e-8f, 1e8f}, {3, 1.0f / 3}};
    for (const Case& c : cases)
    {
        const float3 r = math::SafeRcpScale(float3{c.in, c.in, c.in, c.in});
        // The tolerance is relative, about one float step, because the expected values run from
        // 0.25 to 1e8 in magnitude.
        EXPECT_NEAR(r.x, c.out, std::fabs(c.out) * 1.2e-7) << c.in;
        // Only the first lane varies while the others hold 1, so tiny and ordinary lanes meet in
        // one vector and the choice has to be made per lane.
        EXPECT_TRUE(SameBits(math::SafeRcpScale<Float4Scalar>(float3{c.in, 1, 1, 1}), math::SafeRcpScale<Float4Native>(float3{c.in, 1, 1, 1})));
    }
}

TEST(GaitmorKernels, ComposeRelativeAndAffineMatchDoublePrecision)
{
    for (const xform& p : Transforms())
    {
        for (const xform& c : Transforms())
        {
            const xform g = math::ComposeXform(p, c);
            ExpectNear(g, Compose(ToD(p), ToD(c)), 2e-5);
            EXPECT_TRUE(SameBits(math::ComposeXform<Float4Scalar>(p, c), g));
            // Taking p back out of g must return c, signs of the quaternion included, because
            // conj(p.q) * p.q is the identity for a unit rotation.
            const xform back = math::RelativeXform(p, g);
            ExpectNear(back, ToD(c), 3e-5);
            // This reference starts from the already rounded g, so it checks RelativeXform by
            // itself, while the line above checks the round trip.
            ExpectNear(back, Relative(ToD(p), ToD(g)), 3e-5);
            EXPECT_TRUE(SameBits(math::RelativeXform<Float4Scalar>(p, g), back));
        }
        const affineX m = math::XformToAffine(p);
        EXPECT_TRUE(SameBits(math::XformToAffine<Float4Scalar>(p), m));
        // Each column is the rotated unit axis times the scale lane.
        const D3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const float4* columns[3] = {&m.c0, &m.c1, &m.c2};
        const double scales[3] = {p.s.x, p.s.y, p.s.z};
        for (int k = 0; k < 3; ++k)
        {
            const D3 r = Rotate(ToD(p.q), axes[k]);
            ExpectNear(*columns[k], D4{r.x * scales[k], r.y * scales[k], r.z * scales[k], 0});
        }
        // Translation is compared exactly, since the conversion has no arithmetic to do on it.
        EXPECT_EQ(m.t.x, p.t.x);
        EXPECT_EQ(m.t.z, p.t.z);
    }
}

TEST(GaitmorKernels, ZeroScaleLaneDividesByOne)
{
    // Covers a lane of exactly zero and one below the threshold. With no rotation the numbers can
    // be followed by hand: x gives (4 - 1) * 1 = 3, y gives (6 - 2) / 2 = 2 and z gives (9 - 3) *
    // 1 = 6. The scales likewise become 0.5, 4 / 2 = 2 and 7.
    const xform parent = X({1, 2, 3, 0}, {0, 0, 0, 1}, {0, 2, 5e-10f, 1});
    const xform global = X({4, 6, 9, 0}, {0, 0, 0, 1}, {0.5f, 4, 7, 1});
    const xform local = math::RelativeXform(parent, global);
    EXPECT_FLOAT_EQ(local.t.x, 3);
    EXPECT_FLOAT_EQ(local.t.y, 2);
    EXPECT_FLOAT_EQ(local.t.z, 6);
    EXPECT_FLOAT_EQ(local.s.x, 0.5f);
    EXPECT_FLOAT_EQ(local.s.y, 2);
    EXPECT_FLOAT_EQ(local.s.z, 7);
}

TEST(GaitmorKernels, PolynomialTrigonometryIsSinglePrecision)
{
    for (float x = -20.0f; x <= 20.0f; x += 0.37f)
    {
        // Each lane sweeps a different range, up to 20, 10, 5 and 0.2 in magnitude, so large and
        // small arguments share one call.
        const float4 in{x, x * 0.5f, -x * 0.25f, x * 0.01f};
        const float4 s = math::Sin(in), c = math::Cos(in), a = math::Atan(in);
        EXPECT_NEAR(s.x, std::sin(double(x)), 5e-7) << x;
        EXPECT_NEAR(s.y, std::sin(double(in.y)), 5e-7) << x;
        EXPECT_NEAR(c.z, std::cos(double(in.z)), 5e-7) << x;
        EXPECT_NEAR(c.x, std::cos(double(x)), 1e-6) << x;
        EXPECT_NEAR(a.x, std::atan(double(x)), 3e-7) << x;
        EXPECT_NEAR(a.w, std::atan(double(in.w)), 3e-7) << x;
        EXPECT_TRUE(SameBits(math::Sin<Float4Scalar>(in), s));
        EXPECT_TRUE(SameBits(math::Atan<Float4Scalar>(in), a));
    }
    // The sweep steps over exactly 1 in the lanes it checks, so that argument is tried by itself;
    // the answer is pi / 4.
    EXPECT_NEAR(math::Atan(float4{1, -1, 2.5f, -0.4f}).x, std::atan(1.0), 2e-7);
}

namespace
{
// A chain 0 <- 1 <- 2 <- 3 plus a branch 1 <- 4, built in a chained allocator.
struct PoseFixture
{
    // Must stay the first member. Members are initialised in declaration order, and the skeleton
    // and both poses are created from this allocator, the poses also from the skeleton.
    ChainedAllocator allocator{4096};
    Skeleton* skeleton = CreateSkeleton(5, 0, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);

    PoseFixture()
    {
        // Node 0 is the root, marked by -1, and every other parent has a lower index than its
        // child.
        const int32_t parents[5] = {-1, 0, 1, 2, 1};
        for (int i = 0; i < 5; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 100 + i;
            local->m_X[i] = Transforms()[i];
        }
    }
    // Recurses up to the root, so node 3 is Compose(Compose(Compose(X0, X1), X2), X3). It reads
    // the locals and never the global pose, so it stays a valid reference after a test has
    // overwritten global.
    DX ReferenceGlobal(int node) const
    {
        const int parent = skeleton->m_Node[node].m_ParentId;
        return parent == -1 ? ToD(local->m_X[node]) : Compose(ReferenceGlobal(parent), ToD(local->m_X[node]));
    }
};
} // namespace

TEST(GaitmorPoses, GlobalPoseAndAffinePoseFollowTheParents)
{
    PoseFixture f;
    ComputeGlobalPose(*f.skeleton, *f.local, *f.global);
    for (int i = 0; i < 5; ++i)
        ExpectNear(f.global->m_X[i], f.ReferenceGlobal(i), 1e-4);

    // Affine: under non-uniform parent scales the matrix product shears where the transforms cannot,
    // so only the translations (exact under both) are compared.
    AffinePose* localAffine = CreateAffinePose(*f.skeleton, f.allocator);
    AffinePose* globalAffine = CreateAffinePose(*f.skeleton, f.allocator);
    SkeletonPoseToAffine(*f.local, *localAffine);
    ComputeGlobalAffinePose(*f.skeleton, *localAffine, *globalAffine);
    for (int i = 0; i < 5; ++i)
    {
        // The translations agree because node 1 has unit scale, and node 2, the first node below
        // the root with unequal scales, passes them on just to node 3's offset, scaled and then
        // rotated in both forms. Unequal scales on node 1 would shear node 2's matrix and make
        // node 3's translation differ.
        const D3 t = f.ReferenceGlobal(i).t;
        EXPECT_NEAR(globalAffine->m_X[i].t.x, t.x, 1e-4);
        EXPECT_NEAR(globalAffine->m_X[i].t.y, t.y, 1e-4);
        EXPECT_NEAR(globalAffine->m_X[i].t.z, t.z, 1e-4);
    }

    // One node: the root is copied and nothing else is touched.
    Skeleton* single = CreateSkeleton(1, 0, f.allocator);
    SkeletonPose* one = CreateSkeletonPose(*single, f.allocator);
    one->m_X[0] = Transforms()[2];
    // The output pose has five elements but the skeleton has one node, so the known value placed
    // here shows whether the run stops at the skeleton's count.
    f.global->m_X[1] = xform();
    ComputeGlobalPose(*single, *one, *f.global);
    EXPECT_TRUE(SameBits(f.global->m_X[0], Transforms()[2]));
    EXPECT_TRUE(SameBits(f.global->m_X[1], xform()));
}

TEST(GaitmorPoses, ChainsRecomputeFromTheStopNode)
{
    PoseFixture f;
    ComputeGlobalPose(*f.skeleton, *f.local, *f.global);
    // Unlike any expected global, so an element that keeps these bits was not written, and a
    // result built on a stale element lands far off.
    const xform marker = X({50, 50, 50, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});

    struct Case
    {
        int node, stop;
        int validParent; // the global taken as valid input, -1 for none
        std::vector<int> recomputed;
    };
    const Case cases[] = {
        {3, 3, 2, {3}},           // the node alone, from its parent's current global
        {3, 1, 0, {1, 2, 3}},     // an ancestor stop: it and every node between
        {3, 4, -1, {0, 1, 2, 3}}, // not an ancestor: the whole chain from the root
    };
    for (const Case& c : cases)
    {
        // Runs again for each case, because the previous one left markers in the global pose and
        // the next needs a true global for its valid parent.
        ComputeGlobalPose(*f.skeleton, *f.local, *f.global);
        for (int i = 0; i < 5; ++i)
        {
            // Everything but the declared input is spoiled. In the {3, 1} case node 1 may use the
            // true global of node 0, but nodes 2 and 3 come out right only if their parents were
            // recomputed first.
            if (i != c.validParent)
                f.global->m_X[i] = marker;
        }
        ComputeGlobalChain(*f.skeleton, *f.local, *f.global, c.node, c.stop);
        for (int i = 0; i < 5; ++i)
        {
            if (std::find(c.recomputed.begin(), c.recomputed.end(), i) != c.recomputed.end())
            {
                ExpectNear(f.global->m_X[i], f.ReferenceGlobal(i), 1e-4);
            }
            else if (i != c.validParent)
            {
                EXPECT_TRUE(SameBits(f.global->m_X[i], marker)) << "node " << i << " of chain " << c.node << "," << c.stop;
            }
        }
    }

    // Local chains: from the globals back to the locals, stopping where asked.
    ComputeGlobalPose(*f.skeleton, *f.local, *f.global);
    SkeletonPose* rebuilt = CreateSkeletonPose(*f.skeleton, f.allocator);
    for (int i = 0; i < 5; ++i)
        rebuilt->m_X[i] = marker;
    // Each local needs the global of its node and of that node's parent, so node 1 is read to
    // rebuild node 2 but is not written itself.
    ComputeLocalChain(*f.skeleton, *f.global, *rebuilt, 3, 2);
    ExpectNear(rebuilt->m_X[3], ToD(f.local->m_X[3]), 1e-4);
    ExpectNear(rebuilt->m_X[2], ToD(f.local->m_X[2]), 1e-4);
    EXPECT_TRUE(SameBits(rebuilt->m_X[1], marker));
    // Node 4 is not an ancestor of node 3, so the walk runs on to the root and rebuilds locals 0
    // to 3.
    ComputeLocalChain(*f.skeleton, *f.global, *rebuilt, 3, 4);
    for (int i = 0; i < 4; ++i)
        ExpectNear(rebuilt->m_X[i], ToD(f.local->m_X[i]), 1e-4);

    // Rotation chains touch rotations only and renormalise.
    SkeletonPose* rotations = CreateSkeletonPose(*f.skeleton, f.allocator);
    for (int i = 0; i < 5; ++i)
        rotations->m_X[i] = marker;
    // Stopping at the root fills rotations 0 to 3 from the locals alone. The later local chain
    // needs them: rebuilding node 1 reads the global rotation of node 0.
    ComputeGlobalRotationChain(*f.skeleton, *f.local, *rotations, 3, 0);
    for (int i = 0; i < 4; ++i)
    {
        ExpectNear(rotations->m_X[i].q, f.ReferenceGlobal(i).q, 1e-5);
        // The marker's translation must survive, which shows that only the rotation was written.
        EXPECT_EQ(rotations->m_X[i].t.x, 50.0f);
    }
    ComputeLocalRotationChain(*f.skeleton, *rotations, *rebuilt, 3, 1);
    ExpectNear(rebuilt->m_X[3].q, ToD(f.local->m_X[3].q), 1e-5);
    ExpectNear(rebuilt->m_X[1].q, ToD(f.local->m_X[1].q), 1e-5);
}

TEST(GaitmorPoses, GlobalRotationWithScaleSignsMirrorsBelowNegativeScales)
{
    ChainedAllocator allocator(4096);
    Skeleton* skeleton = CreateSkeleton(2, 0, allocator);
    skeleton->m_Node[1].m_ParentId = 0;
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    const float4 child = Normalized(0.1f, 0.2f, 0.3f, 0.9f);
    const float4 parentQ = Normalized(0.3f, -0.1f, 0.2f, 0.8f);
    pose->m_X[1].q = child;
    pose->m_X[0].q = parentQ;
    struct Case
    {
        float3 scale;
        // Signs for x, y and z of the child rotation, each the product of the other two scale
        // signs. For {-1, 1, 1} x keeps its sign while y and z flip; for {2, 3, -0.5} x and y
        // flip. Magnitudes play no part, and w is never flipped.
        D4 flips;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, {1, 1, 1, 1}},
        {{-1, 1, 1, 1}, {1, -1, -1, 1}},
        {{-1, -1, 1, 1}, {-1, -1, 1, 1}},
        {{-2, -3, -0.5f, 1}, {1, 1, 1, 1}}, // every pair agrees: nothing flips
        {{2, 3, -0.5f, 1}, {-1, -1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        pose->m_X[0].s = c.scale;
        const D4 flipped{child.x * c.flips.x, child.y * c.flips.y, child.z * c.flips.z, child.w};
        ExpectNear(GlobalRotationWithScaleSigns(*skeleton, *pose, 1), Mul(ToD(parentQ), flipped), 1e-6);
    }
    // A root has no parent to mirror it, and its own scale, still {2, 3, -0.5} from the last case,
    // must not matter. The zero tolerance asks for the stored rotation exactly.
    ExpectNear(GlobalRotationWithScaleSigns(*skeleton, *pose, 0), ToD(parentQ), 0);
}

TEST(GaitmorSkeleton, CreationFillsCopiesAndIndexMaps)
{
    ChainedAllocator allocator(4096);
    Skeleton* a = CreateSkeleton(4, 2, allocator);
    ASSERT_NE(a, nullptr);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // A new node starts with no parent and no axes, so each one counts as a root until its
        // parent is set.
        EXPECT_EQ(a->m_Node[i].m_ParentId, -1);
        EXPECT_EQ(a->m_Node[i].m_AxesId, -1);
        EXPECT_EQ(a->m_ID[i], 0u);
    }
    const Axes& axes = a->m_AxesArray[1];
    EXPECT_EQ(axes.m_PreQ.w, 1.0f);
    EXPECT_EQ(axes.m_Sgn.y, 1.0f);
    EXPECT_GT(axes.m_Limit.m_Min.x, axes.m_Limit.m_Max.x) << "no limit: minimum above maximum";
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a->m_AxesArray.Get()) % 16, 0u);

    Skeleton* noAxes = CreateSkeleton(3, 0, allocator);
    EXPECT_EQ(noAxes->m_AxesCount, 0u);
    // A count of zero leaves the array pointer null, and the skeleton itself is still created.
    EXPECT_TRUE(noAxes->m_AxesArray.IsNull());
    Skeleton* empty = CreateSkeleton(0, 0, allocator);
    EXPECT_TRUE(empty->m_Node.IsNull() && empty->m_ID.IsNull());
    SkeletonPose* emptyPose = CreateSkeletonPose(*empty, allocator);
    EXPECT_EQ(emptyPose->m_Count, 0u);
    EXPECT_TRUE(emptyPose->m_X.IsNull());

    // Id 8 appears at nodes 1 and 3 so that the lookups below have to choose between duplicates.
    const uint32_t idsA[4] = {7, 8, 9, 8};
    for (uint32_t i = 0; i < 4; ++i)
        a->m_ID[i] = idsA[i];
    a->m_Node[2].m_ParentId = 1;
    a->m_AxesArray[0].m_Length = 4;
    // CopySkeleton is handed no allocator, so the target is created beforehand with the same node
    // and axes counts.
    Skeleton* copy = CreateSkeleton(4, 2, allocator);
    CopySkeleton(*a, *copy);
    EXPECT_EQ(copy->m_ID[3], 8u);
    EXPECT_EQ(copy->m_Node[2].m_ParentId, 1);
    EXPECT_EQ(copy->m_AxesArray[0].m_Length, 4.0f);

    const uint32_t idsB[3] = {9, 8, 5};
    for (uint32_t i = 0; i < 3; ++i)
        noAxes->m_ID[i] = idsB[i];
    EXPECT_EQ(FindSkeletonNode(*a, 8), 1) << "the first match";
    EXPECT_EQ(FindSkeletonNode(*a, 5), -1);
    int32_t map[4];
    // Holds one entry per node of a, giving the matching index in noAxes: 7 is absent, 8 is at 1,
    // 9 is at 0 and the second 8 is at 1 again.
    BuildSkeletonIndexMap(map, *a, *noAxes);
    EXPECT_EQ(std::vector<int32_t>(map, map + 4), (std::vector<int32_t>{-1, 1, 0, 1}));
    int32_t reverse[3];
    // Takes the forward map as input, so that must be built first. Nodes 1 and 3 of a both point
    // at entry 1, and 3 is kept; id 5 is matched by none and stays -1.
    BuildReverseIndexMap(reverse, map, *a, *noAxes);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 3), (std::vector<int32_t>{2, 3, -1})) << "a later node of a wins";
}

TEST(GaitmorPoses, CopiesTakeTheSmallerCountAndScatterFollowsTheIndex)
{
    ChainedAllocator allocator(4096);
    SkeletonPose* three = CreateSkeletonPose(3, allocator);
    SkeletonPose* five = CreateSkeletonPose(5, allocator);
    for (int i = 0; i < 3; ++i)
        three->m_X[i] = Transforms()[i + 1];
    CopySkeletonPose(*three, *five);
    EXPECT_TRUE(SameBits(five->m_X[2], Transforms()[3]));
    EXPECT_TRUE(SameBits(five->m_X[3], xform()));
    // The source is the longer pose this time, so the smaller count has to come from the target.
    CopySkeletonPose(*five, *three); // only three elements written
    const int32_t index[3] = {4, 0, 2};
    // Element i of the source goes to index[i] of the target: 0 goes to 4, 1 goes to 0 and 2 stays
    // at 2.
    ScatterSkeletonPose(*three, *five, 3, index);
    EXPECT_TRUE(SameBits(five->m_X[4], Transforms()[1]));
    EXPECT_TRUE(SameBits(five->m_X[0], Transforms()[2]));
    // Destroying a null pose must be accepted and do nothing harmful.
    DestroySkeletonPose(nullptr, allocator);

    // A pose whose element array the allocator cannot supply is no pose at all.
    alignas(64) uint8_t small[64];
    // Four transforms of twelve floats each take 192 bytes, far over the 64 on offer, so creation
    // has to return null even if the pose header itself would fit.
    InPlaceAllocator tight(small, sizeof(small));
    EXPECT_EQ(CreateSkeletonPose(4, tight), nullptr);
}

/*
 * Checks the mesh deformation by running it on small hand-made vertex streams and comparing the
 * result with values worked out per vertex. MakeStream builds the source bytes, MakeRecord ties
 * source and destination to a SkinMeshInfo, and a test adds bones, weights or blend shapes before
 * it calls DeformSkinnedMesh or SkinMeshJob. The record keeps raw pointers into the vectors of the
 * test, so those must stay alive and keep their size until the call returns. BlendedMatrix and
 * MakeInfluences describe the same weights twice, once for the reference and once for the code
 * under test, and have to be changed together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/SkinningDeform.h"
#include "Tests/Common/LogCapture.h"

// The deformation on exact-size streams (each vector holds exactly the vertices, so a sanitizer
// build catches any access past the last one), against per-vertex reference formulas.
namespace
{
// An absolute limit per component. It suits the small values used here; streams with much larger
// coordinates would need a wider one.
constexpr float kTolerance = 1e-5f;

// Describes one interleaved vertex. The position is at offset 0, and an offset counts only when
// its flag is set, so {24, true, false, 12, 0} has a normal at byte 12 and no tangent.
struct Layout
{
    uint32_t stride;
    bool normals;
    bool tangents;
    uint32_t normalOffset;
    uint32_t tangentOffset;
};

// Copies the bytes instead of casting the pointer, because a byte stream promises neither the
// alignment nor the type of a Vector3f.
Vector3f Read3(const uint8_t* p)
{
    Vector3f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

// The pointer is taken by value, so the caller's own pointer does not move. There is no bounds
// check: the caller makes sure that four bytes per value fit.
void Write(uint8_t* p, std::initializer_list<float> values)
{
    for (float v : values)
    {
        std::memcpy(p, &v, sizeof(v));
        p += sizeof(v);
    }
}

bool Near(const Vector3f& a, const Vector3f& b)
{
    return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance && std::fabs(a.z - b.z) < kTolerance;
}

// Vertex v: position (v, 1, 0.5v), normal (0, 1, 0), tangent (1, 0, 0, ±1), every other byte 0x5A.
std::vector<uint8_t> MakeStream(const Layout& layout, int count)
{
    // Bytes that no attribute overwrites keep the filler, which lets a test tell bytes carried
    // over from the source from an output that was left at zero.
    std::vector<uint8_t> stream(size_t(layout.stride) * size_t(count), 0x5A);
    for (int v = 0; v < count; ++v)
    {
        uint8_t* p = stream.data() + size_t(v) * layout.stride;
        Write(p, {float(v), 1.0f, 0.5f * float(v)});
        if (layout.normals)
            Write(p + layout.normalOffset, {0.0f, 1.0f, 0.0f});
        // The sign of w alternates between vertices, so a kernel that wrote a constant w would
        // fail on half of them.
        if (layout.tangents)
            Write(p + layout.tangentOffset, {1.0f, 0.0f, 0.0f, v % 2 ? -1.0f : 1.0f});
    }
    return stream;
}

// The record comes from SkinMeshInfo::Allocate as one block with its arrays, so it goes back
// through SkinMeshInfo::Free and not through delete.
struct RecordDeleter
{
    void operator()(SkinMeshInfo* info) const { SkinMeshInfo::Free(info); }
};
using Record = std::unique_ptr<SkinMeshInfo, RecordDeleter>;

// Fills in what the tests share and leaves influences, bone weights and blend shapes to the
// caller. The vertex count comes from the input size, 84 bytes at stride 12 giving 7, so the
// output must be at least as large as the input.
Record MakeRecord(int bones, int shapes, bool matrix, const Layout& layout, const std::vector<uint8_t>& input, std::vector<uint8_t>& output)
{
    Record info(SkinMeshInfo::Allocate(bones, shapes, matrix));
    info->boneCount = bones;
    info->activeBlendShapes = shapes;
    info->input = input.data();
    info->output = output.data();
    info->inputStride = info->outputStride = layout.stride;
    info->hasNormals = layout.normals;
    info->hasTangents = layout.tangents;
    info->normalOffset = layout.normalOffset;
    info->tangentOffset = layout.tangentOffset;
    info->vertexCount = int32_t(input.size() / layout.stride);
    return info;
}

// Needs a record with at least two matrices. Bone 0 only moves along z; bone 1 scales by 2, turns
// 90 degrees about z and then moves, so vertex 1 at (1, 1, 0.5) ends at (-1, 4, 4). Bone 1 also
// stretches normals to length 2, which the reference keeps.
void SetBones(SkinMeshInfo& info)
{
    info.matrices[0].SetTranslate(Vector3f(0, 0, 5));
    info.matrices[1].SetTRS(Vector3f(1, 2, 3), EulerToQuaternion(Vector3f(0, 0, float(M_PI) / 2)), Vector3f(2, 2, 2));
}

// The blended matrix of vertex v for the influences the tests use: bone v % 2 alone, or weights
// 0.25 / 0.75 over bones 0 and 1 (the four-bone records repeat them with zero weights).
Matrix4x4f BlendedMatrix(const Matrix4x4f* bones, int influences, int v)
{
    // This choice has to agree with the bone indices MakeInfluences stores in its one-bone list.
    if (influences == 1)
        return bones[v % 2];
    Matrix4x4f m;
    for (int e = 0; e < 16; ++e)
        m[e] = 0.25f * bones[0][e] + 0.75f * bones[1][e];
    return m;
}

// Holds the same influences in the three formats a record can point to. For returns a pointer into
// these vectors, so the object must outlive the records that use it.
struct Influences
{
    std::vector<int32_t> one;
    std::vector<BoneWeights2> two;
    std::vector<BoneWeights4> four;
    const void* For(int count) const
    {
        // The casts give the branches a common type, since the three vectors hold different
        // elements. A count other than 1 or 2 falls through to the four-bone list.
        return count == 1 ? static_cast<const void*>(one.data()) : count == 2 ? static_cast<const void*>(two.data()) : four.data();
    }
};

Influences MakeInfluences(int count)
{
    Influences result;
    for (int v = 0; v < count; ++v)
    {
        result.one.push_back(v % 2);
        result.two.push_back(BoneWeights2{{0.25f, 0.75f}, {0, 1}});
        // The two extra entries weigh nothing but name valid bones, so the four-bone kernel has to
        // arrive at the two-bone result.
        result.four.push_back(BoneWeights4{{0.25f, 0.75f, 0.0f, 0.0f}, {0, 1, 1, 0}});
    }
    return result;
}
} // namespace

TEST(SkinningDeform, AllocateLaysOutOneBlock)
{
    Record info(SkinMeshInfo::Allocate(3, 2, false));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.get()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(info->matrices), reinterpret_cast<uint8_t*>(info.get()) + kSkinMeshInfoHeaderSize);
    // The blend weights start right behind the three matrices, with no gap, so the matrix count
    // decides where they lie.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(info->blendWeights), reinterpret_cast<uint8_t*>(info->matrices + 3));
    EXPECT_TRUE(info->freeAfterJob);
    EXPECT_EQ(info->output, nullptr);

    Record bare(SkinMeshInfo::Allocate(0, 0, false));
    EXPECT_EQ(bare->matrices, nullptr);
    EXPECT_EQ(bare->blendWeights, nullptr);
    Record cloth(SkinMeshInfo::Allocate(0, 0, true));
    EXPECT_NE(cloth->matrices, nullptr) << "one matrix slot without bones";
    SkinMeshInfo::Free(nullptr);
}

TEST(SkinningDeform, WithoutBonesOrShapesCopiesAndTurnsPositions)
{
    // Stride 28 is 12 bytes of position, 12 of normal and 4 of filler. The whole vertex has to
    // arrive, filler included.
    const Layout layout{28, true, false, 12, 0};
    const std::vector<uint8_t> input = MakeStream(layout, 5);
    std::vector<uint8_t> output(input.size(), 0);
    Record info = MakeRecord(0, 0, false, layout, input, output);
    DeformSkinnedMesh(*info);
    EXPECT_EQ(output, input);

    Record turned = MakeRecord(0, 0, true, layout, input, output);
    // The translation of 9 must not show in the result. A quarter turn about y sends (x, y, z) to
    // (z, y, -x), so vertex 2 at (2, 1, 1) becomes (1, 1, -2).
    turned->matrices->SetTRS(Vector3f(9, 9, 9), EulerToQuaternion(Vector3f(0, float(M_PI) / 2, 0)), Vector3f(1, 1, 1));
    DeformSkinnedMesh(*turned);
    for (int v = 0; v < 5; ++v)
    {
        const uint8_t* out = output.data() + v * 28;
        EXPECT_TRUE(Near(Read3(out), Vector3f(0.5f * v, 1.0f, -float(v)))) << "rotation without translation, vertex " << v;
        EXPECT_EQ(std::memcmp(out + 12, input.data() + v * 28 + 12, 16), 0) << "nothing else is transformed";
    }
}

TEST(SkinningDeform, BlendShapesWithoutBonesGiveTheBlendedCopy)
{
    BlendShapeData shapes;
    // The deltas are sparse: each names its vertex in the last field, here 1 and 2. Vertex 0 has
    // none and must come out byte for byte as it went in.
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 2), Vector3f(1, 0, 0), Vector3f::zero, 1});
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 4, 0), Vector3f::zero, Vector3f::zero, 2});
    shapes.shapes.push_back(MeshBlendShape{0, 2, true, false});
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);

    const Layout layout{24, true, false, 12, 0};
    const std::vector<uint8_t> input = MakeStream(layout, 3);
    std::vector<uint8_t> output(input.size(), 0);
    Record info = MakeRecord(0, 1, false, layout, input, output);
    // A weight of 50 against a full weight of 100 applies half of each delta. Vertex 1 goes from
    // (1, 1, 0.5) to (1, 1, 1.5) and vertex 2 from (2, 1, 1) to (2, 3, 1). The normal of vertex 1
    // becomes (0.5, 1, 0) and is not brought back to unit length.
    info->blendWeights[0] = 50.0f;
    info->blendShapes = &shapes;
    DeformSkinnedMesh(*info);
    EXPECT_EQ(std::memcmp(output.data(), input.data(), 24), 0);
    EXPECT_TRUE(Near(Read3(output.data() + 24), Vector3f(1, 1, 1.5f)));
    EXPECT_TRUE(Near(Read3(output.data() + 36), Vector3f(0.5f, 1, 0)));
    EXPECT_TRUE(Near(Read3(output.data() + 48), Vector3f(2, 3, 1)));
}

// Every influence count over packed and general layouts: the same formulas, the untouched bytes of
// a general layout carried over, the tangent's w copied.
TEST(SkinningDeform, KernelsMatchTheReferenceOnEveryLayout)
{
    const Layout layouts[] = {
        {12, false, false, 0, 0}, {24, true, false, 12, 0}, {40, true, true, 12, 24},   // packed
        {16, false, false, 0, 0}, {32, true, false, 16, 0}, {48, true, true, 12, 32},   // general
        {28, false, true, 0, 12},                                                       // tangents without normals
    };
    constexpr int kVertices = 7;
    const Influences influences = MakeInfluences(kVertices);
    for (const Layout& layout : layouts)
    {
        for (int count : {1, 2, 4})
        {
            const std::vector<uint8_t> input = MakeStream(layout, kVertices);
            std::vector<uint8_t> output(input.size(), 0);
            Record info = MakeRecord(2, 0, false, layout, input, output);
            SetBones(*info);
            info->influences = count;
            info->boneWeights = influences.For(count);
            DeformSkinnedMesh(*info);
            for (int v = 0; v < kVertices; ++v)
            {
                // The reference multiplies by the blended matrix directly and does not normalise,
                // so the kernels are held to unnormalised normals and tangents.
                const Matrix4x4f m = BlendedMatrix(info->matrices, count, v);
                const uint8_t* in = input.data() + size_t(v) * layout.stride;
                const uint8_t* out = output.data() + size_t(v) * layout.stride;
                SCOPED_TRACE(testing::Message() << "stride " << layout.stride << ", " << count << " bones, vertex " << v);
                EXPECT_TRUE(Near(Read3(out), m.MultiplyPoint3(Read3(in))));
                if (layout.normals)
                {
                    EXPECT_TRUE(Near(Read3(out + layout.normalOffset), m.MultiplyVector3(Read3(in + layout.normalOffset))));
                }
                if (layout.tangents)
                {
                    EXPECT_TRUE(Near(Read3(out + layout.tangentOffset), m.MultiplyVector3(Read3(in + layout.tangentOffset))));
                    EXPECT_EQ(ReadFloat(out + layout.tangentOffset + 12), ReadFloat(in + layout.tangentOffset + 12));
                }
                // Starts behind the position and skips the normal and tangent ranges. With stride
                // 48 this leaves bytes 12 to 15 and 28 to 31; in a packed layout nothing is left
                // to check.
                for (uint32_t b = 12; b < layout.stride; ++b)
                {
                    const bool normal = layout.normals && b >= layout.normalOffset && b < layout.normalOffset + 12;
                    const bool tangent = layout.tangents && b >= layout.tangentOffset && b < layout.tangentOffset + 16;
                    if (!normal && !tangent)
                    {
                        EXPECT_EQ(out[b], 0x5A) << "byte " << b;
                    }
                }
            }
            // In place gives the same bytes.
            std::vector<uint8_t> inPlace = input;
            // The same record now reads and writes one buffer, so a kernel must have read what it
            // needs of a vertex before it overwrites it. The comparison is exact, against the
            // output checked above.
            info->input = inPlace.data();
            info->output = inPlace.data();
            DeformSkinnedMesh(*info);
            EXPECT_EQ(inPlace, output) << "stride " << layout.stride << ", " << count << " bones in place";
        }
    }
}

TEST(SkinningDeform, BlendShapesFeedTheBones)
{
    BlendShapeData shapes;
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(1, 0, 0), Vector3f::zero, Vector3f::zero, 0});
    shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);

    const Layout layout{12, false, false, 0, 0};
    const std::vector<uint8_t> input = MakeStream(layout, 2);
    std::vector<uint8_t> output(input.size(), 0);
    const Influences influences = MakeInfluences(2);
    Record info = MakeRecord(2, 1, false, layout, input, output);
    SetBones(*info);
    info->influences = 1;
    info->boneWeights = influences.For(1);
    info->blendWeights[0] = 100.0f;
    info->blendShapes = &shapes;
    DeformSkinnedMesh(*info);
    // Vertex 0 starts at (0, 1, 0), the shape at full weight moves it to (1, 1, 0), and bone 0
    // adds 5 along z.
    EXPECT_TRUE(Near(Read3(output.data()), Vector3f(1, 1, 5)));
    EXPECT_TRUE(Near(Read3(input.data()), Vector3f(0, 1, 0))) << "the source is not written";
}

TEST(SkinningDeform, JobWritesToTheMappedVerticesAndFreesItsRecord)
{
    const Layout layout{12, false, false, 0, 0};
    const std::vector<uint8_t> input = MakeStream(layout, 3);
    std::vector<uint8_t> output(input.size(), 0);
    std::vector<uint8_t> mapped(input.size(), 0);
    // Ownership passes to the job, so the record is released from its smart pointer; keeping it
    // there would free the block twice.
    SkinMeshInfo* info = MakeRecord(0, 0, false, layout, input, output).release();
    info->mapped.vertexData = mapped.data();
    info->mapped.vertexByteSize = uint32_t(mapped.size());
    SkinMeshJob(info); // freed by the job; a leak or double free shows in the sanitizer build
    EXPECT_EQ(mapped, input);
    // With a mapping set, the vertices go there and the plain output pointer is left alone.
    EXPECT_EQ(output, std::vector<uint8_t>(input.size(), 0));

    // A mapping smaller than the vertices is refused.
    std::vector<uint8_t> small(input.size() - 1, 0);
    // One byte short, 35 for 36 bytes of vertices, is enough for the refusal. The earlier record
    // is gone, so a new one is made.
    info = MakeRecord(0, 0, false, layout, input, output).release();
    info->mapped.vertexData = small.data();
    info->mapped.vertexByteSize = uint32_t(small.size());
    LogCapture log;
    SkinMeshJob(info);
    EXPECT_EQ(log.CountContaining("smaller than the deformed vertices"), 1u);
    EXPECT_EQ(small, std::vector<uint8_t>(small.size(), 0));
}

TEST(SkinningDeform, BadRecordsAreLoggedAndWriteNothing)
{
    const Layout layout{24, true, false, 12, 0};
    const std::vector<uint8_t> input = MakeStream(layout, 2);
    std::vector<uint8_t> output(input.size(), 0);
    const std::vector<uint8_t> untouched = output;
    const Influences influences = MakeInfluences(2);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(SkinMeshInfo&);
        const char* message;
    };
    // Each case breaks one thing in an otherwise valid record. A normal at 16 would end at byte 28
    // of a 24-byte vertex, and a stride of 8 cannot hold the 12 bytes of a position.
    const Case cases[] = {
        {"normal past the stride", [](SkinMeshInfo& i) { i.normalOffset = 16; }, "layout"},
        {"stride below a position", [](SkinMeshInfo& i) { i.inputStride = i.outputStride = 8; }, "layout"},
        {"three influences", [](SkinMeshInfo& i) { i.influences = 3; }, "bone weights or matrices"},
        {"no bone weights", [](SkinMeshInfo& i) { i.boneWeights = nullptr; }, "bone weights or matrices"},
    };
    for (const Case& c : cases)
    {
        Record info = MakeRecord(2, 0, false, layout, input, output);
        SetBones(*info);
        info->influences = 2;
        info->boneWeights = influences.For(2);
        c.spoil(*info);
        // Made anew for each case, so the expected count of one does not include messages from the
        // cases before.
        LogCapture log;
        DeformSkinnedMesh(*info);
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.name;
        EXPECT_EQ(output, untouched) << c.name;
    }
}

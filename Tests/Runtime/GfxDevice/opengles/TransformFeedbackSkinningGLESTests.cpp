/*
 * Checks skinning done by transform feedback against the CPU kernels, and checks the bookkeeping
 * around it: batches, pose capacity, program keys, generated shader text and failed builds. Most
 * tests follow one path: build a packed mesh and a pose, upload the pose to a pose buffer,
 * describe the job in a GPUSkinningInfo, submit it with SkinOnGPU and map the destination buffer
 * to read the floats back. Uploading the pose is also what selects the pose form from the device
 * caps, so a test that wants a certain form must alter the caps before the upload. Mesh and pose
 * data come from a fixed-seed stream, so a failure repeats from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Simd/SkinningKernels.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

// Transform-feedback skinning on llvmpipe (ES 3.0 level), with the capability switched on by the test:
// the GPU results are compared with the engine's CPU skinning kernels on the same mesh and pose.
namespace
{
// Enough vertices for the bone index pattern in MakeMesh to reach all 20 bones of the comparison
// test: 7 and 20 share no factor, so any 20 consecutive vertices already cover them.
constexpr int kVertices = 96;
constexpr float kTolerance = 2e-4f; // relative to the magnitude of the value

struct SkinCase
{
    int bonesPerVertex;
    TFMethod::Kind form; // chosen through the limits the device reports
    // Mask of kGPUSkin bits; it decides both the vertex layout and which kernel supplies the
    // expected values.
    uint32_t channels;
};
constexpr int kBones = 20;

// A deterministic pseudo-random stream in [-1, 1).
struct Sequence
{
    uint32_t state = 12345;
    float Next()
    {
        // Unsigned arithmetic wraps by definition, so the stream needs no explicit modulus.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly. Dividing by 2^23 gives
        // [0, 2) and the subtraction [-1, 1); a state of 0x80000000 yields 0.
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
};

std::vector<Matrix4x4f> MakePose(int boneCount)
{
    std::vector<Matrix4x4f> bones(static_cast<size_t>(boneCount));
    // The stream restarts on each call, so two calls with the same count give the same pose. A
    // test that needs two different poses has to build the second another way.
    Sequence random;
    for (Matrix4x4f& bone : bones)
    {
        const Vector3f euler(random.Next() * 3.0f, random.Next() * 3.0f, random.Next() * 3.0f);
        // Each factor stays within 0.5 to 1.5, so no bone collapses or mirrors an axis, while
        // unequal factors still exercise non-uniform scale.
        const Vector3f scale(1.0f + 0.5f * random.Next(), 1.0f + 0.5f * random.Next(), 1.0f + 0.5f * random.Next());
        bone.SetTRS(Vector3f(random.Next() * 4.0f, random.Next() * 4.0f, random.Next() * 4.0f), EulerToQuaternion(euler), scale);
    }
    return bones;
}

bool Close(float gpu, float cpu)
{
    // Below magnitude 1 the bound is an absolute 2e-4; above it the bound grows with the value, so
    // a CPU result of 5 allows 1e-3. A NaN from the GPU compares false and counts as a mismatch.
    return std::fabs(gpu - cpu) <= kTolerance * std::max(1.0f, std::fabs(cpu));
}
} // namespace

class TransformFeedbackSkinningTest : public ProgramGLESTest
{
protected:
    void SetUp() override
    {
        ProgramGLESTest::SetUp();
        // Set after the base SetUp and before any pose buffer is requested, since creation returns
        // null while the capability is off.
        GetGraphicsCaps().hasTransformFeedbackSkinning = true; // llvmpipe has ES 3.0 transform feedback
    }
    void TearDown() override
    {
        // Pose buffers are deleted through the device, so this has to come before the base
        // TearDown.
        for (GPUSkinPoseBuffer* pose : m_Poses)
            Device().DeleteGPUSkinPoseBuffer(pose);
        m_Poses.clear();
        ProgramGLESTest::TearDown();
    }

    TransformFeedbackSkinPoseBuffer* MakePoseBuffer()
    {
        GPUSkinPoseBuffer* pose = Device().CreateGPUSkinPoseBuffer();
        // A null result is passed on to the caller but not recorded, so TearDown deletes just the
        // buffers that were really created.
        if (pose != nullptr)
            m_Poses.push_back(pose);
        return static_cast<TransformFeedbackSkinPoseBuffer*>(pose);
    }

    // Packed source vertices (position, then normal and tangent as the mask asks) and bone records.
    struct Mesh
    {
        std::vector<float> vertices;
        std::vector<uint8_t> bones;
        uint32_t stride = 0;
        uint32_t boneStride = 0;
    };
    static Mesh MakeMesh(int bonesPerVertex, int boneCount, uint32_t channels)
    {
        Mesh mesh;
        Sequence random;
        const bool normal = (channels & kGPUSkinNormal) != 0, tangent = (channels & kGPUSkinTangent) != 0;
        // Position takes 3 floats, normal 3 and tangent 4: a position-only vertex has a stride of
        // 12 bytes, one with all channels 40.
        const int floats = 3 + (normal ? 3 : 0) + (tangent ? 4 : 0);
        mesh.stride = static_cast<uint32_t>(floats) * 4;
        for (int v = 0; v < kVertices; ++v)
        {
            for (int i = 0; i < floats; ++i)
                mesh.vertices.push_back(random.Next() * 2.0f);
            // The tangent is the last channel, so the float just pushed is its w. It must be
            // exactly 1 or -1, not a random value.
            if (tangent)
                mesh.vertices.back() = v % 2 == 0 ? 1.0f : -1.0f; // handedness
            // With 20 bones vertex 1 gets bones 7, 0, 13 and 6. The step of 13 keeps the four
            // influences of a vertex on different bones for the counts used here.
            auto index = [&](int k) { return static_cast<uint32_t>((v * 7 + k * 13) % boneCount); };
            if (bonesPerVertex == 1)
            {
                // A single influence is stored as a bare 4-byte index with no weight, unlike the
                // two records below.
                const uint32_t i = index(0);
                mesh.bones.insert(mesh.bones.end(), reinterpret_cast<const uint8_t*>(&i), reinterpret_cast<const uint8_t*>(&i) + 4);
            }
            else if (bonesPerVertex == 2)
            {
                // The first weight lies in [0.25, 0.75). On every fifth vertex, starting at 0, the
                // second weight is zero and the sum stays below one, so both sides must use the
                // weights as given, without normalising them.
                const float w = 0.25f + 0.5f * (random.Next() * 0.5f + 0.5f);
                const BoneInfluence2 influence{{w, v % 5 == 0 ? 0.0f : 1.0f - w}, {index(0), index(1)}};
                const auto* bytes = reinterpret_cast<const uint8_t*>(&influence);
                mesh.bones.insert(mesh.bones.end(), bytes, bytes + sizeof(influence));
            }
            else
            {
                // Both patterns sum to one. On every third vertex the third weight is zero but the
                // fourth is 0.3, which would expose code that stops at the first zero weight.
                const BoneInfluence4 influence{{0.4f, 0.3f, v % 3 == 0 ? 0.0f : 0.2f, v % 3 == 0 ? 0.3f : 0.1f},
                                               {index(0), index(1), index(2), index(3)}};
                const auto* bytes = reinterpret_cast<const uint8_t*>(&influence);
                mesh.bones.insert(mesh.bones.end(), bytes, bytes + sizeof(influence));
            }
        }
        // Each vertex appends a record of the same size, so the division is exact.
        mesh.boneStride = static_cast<uint32_t>(mesh.bones.size() / kVertices);
        return mesh;
    }

    std::vector<float> ReadBack(GfxBuffer* buffer, size_t floats)
    {
        std::vector<float> values(floats);
        DataBufferGLES* storage = static_cast<DrawBufferGLESBase*>(buffer)->GetDataBuffer();
        const void* mapped = storage->Map(0, static_cast<uint32_t>(floats * 4), GL_MAP_READ_BIT);
        // An EXPECT rather than an ASSERT, because a fatal assertion cannot be used in a function
        // that returns a value. If mapping fails the caller receives zeros.
        EXPECT_NE(mapped, nullptr);
        if (mapped != nullptr)
            std::memcpy(values.data(), mapped, floats * 4);
        storage->Unmap();
        return values;
    }

    std::vector<GPUSkinPoseBuffer*> m_Poses;
};

// Uses the plain device fixture on purpose: the skinning fixture turns the capability on in SetUp,
// which would defeat this check.
TEST_F(GfxDeviceGLESTest, TransformFeedbackSkinningStaysOffUnlessTheCapabilityIsSet)
{
    ASSERT_NE(Start(), nullptr);
    EXPECT_FALSE(GetGraphicsCaps().hasTransformFeedbackSkinning);
    EXPECT_EQ(Device().CreateGPUSkinPoseBuffer(), nullptr);
}

TEST_F(TransformFeedbackSkinningTest, MatchesTheCpuKernelsForEveryBoneCountAndPoseForm)
{
    const uint32_t all = kGPUSkinPosition | kGPUSkinNormal | kGPUSkinTangent;
    const SkinCase cases[] = {
        {1, TFMethod::kUniformArray, all},  {2, TFMethod::kUniformArray, all},  {4, TFMethod::kUniformArray, all},
        {4, TFMethod::kUniformArray, kGPUSkinPosition},
        {1, TFMethod::kUniformBuffer, all}, {2, TFMethod::kUniformBuffer, all}, {4, TFMethod::kUniformBuffer, all},
        {1, TFMethod::kTexture, all},       {2, TFMethod::kTexture, all},
        {4, TFMethod::kTexture, kGPUSkinPosition | kGPUSkinNormal},
    };
    // A copy, not a reference: the loop lowers the live caps for each case and needs the real
    // limits both to reset them and to restore them at the end.
    const GraphicsCaps reported = GetGraphicsCaps();
    for (const SkinCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bonesPerVertex << " bones per vertex, form " << c.form << ", mask " << c.channels);
        // A device with room for 18 bones in uniforms (capacity 24 does not fit), and with blocks of 10.
        GraphicsCaps& caps = GetGraphicsCaps();
        // The 20 bones round up to a capacity of 24, beyond both lowered limits. Lowering the
        // uniform limit alone leads to the uniform buffer form; lowering the block size as well
        // leaves the texture. With both limits as reported, the array is expected to win.
        caps.maxVertexUniformComponents = c.form == TFMethod::kUniformArray ? reported.maxVertexUniformComponents : 256;
        caps.maxUniformBlockSize = c.form == TFMethod::kTexture ? 512 : reported.maxUniformBlockSize;
        const Mesh mesh = MakeMesh(c.bonesPerVertex, kBones, c.channels);
        const std::vector<Matrix4x4f> pose = MakePose(kBones);

        // The CPU result.
        const bool normal = (c.channels & kGPUSkinNormal) != 0, tangent = (c.channels & kGPUSkinTangent) != 0;
        const SkinningKernel kernel = GetSkinningKernel(c.bonesPerVertex, normal, tangent);
        ASSERT_NE(kernel, nullptr);
        // The kernel writes the same packed layout it reads, so source, expected result and
        // destination all have the same size.
        std::vector<float> expected(mesh.vertices.size());
        const auto* source = reinterpret_cast<const uint8_t*>(mesh.vertices.data());
        kernel(pose.data(), source, source + mesh.vertices.size() * 4, mesh.bones.data(),
               reinterpret_cast<uint8_t*>(expected.data()));

        // The device's.
        TransformFeedbackSkinPoseBuffer* poseBuffer = MakePoseBuffer();
        ASSERT_NE(poseBuffer, nullptr);
        Device().UpdateSkinPoseBuffer(poseBuffer, pose.data(), kBones);
        // The method is chosen during the update above; stop here if there is none, as the next
        // check dereferences it.
        ASSERT_NE(poseBuffer->method, nullptr);
        EXPECT_EQ(poseBuffer->method->GetKind(), c.form);
        GPUSkinningInfo info;
        info.sourceBuffer = MakeBuffer(false, mesh.vertices.data(), mesh.vertices.size() * 4);
        info.sourceStride = mesh.stride;
        info.boneBuffer = MakeBuffer(false, mesh.bones.data(), mesh.bones.size());
        info.destinationBuffer = MakeBuffer(false, nullptr, mesh.vertices.size() * 4, 1);
        info.vertexCount = kVertices;
        info.bonesPerVertex = c.bonesPerVertex;
        info.channelMask = c.channels;
        // lastInBatch keeps its default here, and the job is expected to have run by the time the
        // call returns.
        Device().SkinOnGPU(info, poseBuffer);
        EXPECT_EQ(Device().GetTransformFeedbackSkinning().GetPendingJobCount(), 0u);

        const std::vector<float> skinned = ReadBack(info.destinationBuffer, expected.size());
        int mismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The counter advances only on a mismatch, through the short circuit, so the first
            // four are printed in full and the rest are just counted.
            if (!Close(skinned[i], expected[i]) && mismatches++ < 4)
                ADD_FAILURE() << "float " << i << ": gpu " << skinned[i] << ", cpu " << expected[i];
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_TRUE(NoGLError());
    }
    GetGraphicsCaps() = reported;
}

TEST_F(TransformFeedbackSkinningTest, JobsOfABatchRunTogetherAtItsEnd)
{
    const Mesh mesh = MakeMesh(2, 16, kGPUSkinPosition);
    const std::vector<Matrix4x4f> first = MakePose(16);
    std::vector<Matrix4x4f> second(16);
    // A pure translation gives a result that can be worked out by hand, without the CPU kernel.
    for (Matrix4x4f& bone : second)
        bone.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    TransformFeedbackSkinPoseBuffer* a = MakePoseBuffer();
    TransformFeedbackSkinPoseBuffer* b = MakePoseBuffer();
    Device().UpdateSkinPoseBuffer(a, first.data(), 16);
    Device().UpdateSkinPoseBuffer(b, second.data(), 16);
    GPUSkinningInfo info;
    info.sourceBuffer = MakeBuffer(false, mesh.vertices.data(), mesh.vertices.size() * 4);
    info.sourceStride = mesh.stride;
    info.boneBuffer = MakeBuffer(false, mesh.bones.data(), mesh.bones.size());
    info.vertexCount = kVertices;
    info.bonesPerVertex = 2;
    info.channelMask = kGPUSkinPosition;
    info.lastInBatch = false;
    info.destinationBuffer = MakeBuffer(false, nullptr, mesh.vertices.size() * 4, 1);
    // Kept aside because the same info is reused for the second job, which replaces its
    // destination.
    GfxBuffer* firstDestination = info.destinationBuffer;
    Device().SkinOnGPU(info, a);
    EXPECT_EQ(Device().GetTransformFeedbackSkinning().GetPendingJobCount(), 1u);
    info.lastInBatch = true;
    info.destinationBuffer = MakeBuffer(false, nullptr, mesh.vertices.size() * 4, 1);
    Device().SkinOnGPU(info, b);
    EXPECT_EQ(Device().GetTransformFeedbackSkinning().GetPendingJobCount(), 0u);
    // One program serves both (same key), each job with its own pose.
    EXPECT_EQ(Device().GetTransformFeedbackSkinning().GetCachedProgramCount(), 1u);
    // Vertex 1's two weights sum to one: the second pose moves it by 10 along x.
    const std::vector<float> shifted = ReadBack(info.destinationBuffer, 6);
    // Float 3 is the x of vertex 1. Vertex 0 would not do: its second weight is zero, so it moves
    // by only 10 times its first weight.
    EXPECT_NEAR(shifted[3], mesh.vertices[3] + 10.0f, 1e-4f);
    EXPECT_NEAR(shifted[4], mesh.vertices[4], 1e-4f);
    // Had both jobs run with the pose updated last, the two destinations would match.
    EXPECT_NE(ReadBack(firstDestination, 6)[3], shifted[3]);
    EXPECT_TRUE(NoGLError());
}

TEST_F(TransformFeedbackSkinningTest, PoseCapacityGrowsInStepsOfEightAndKeepsAMethodThatHolds)
{
    const std::vector<Matrix4x4f> pose = MakePose(17);
    TransformFeedbackSkinPoseBuffer* buffer = MakePoseBuffer();
    // The counts 9 and 12 both round up to 16, and 17 rounds up to 24; only the front of the 17
    // matrices is read for the smaller counts.
    Device().UpdateSkinPoseBuffer(buffer, pose.data(), 9);
    EXPECT_EQ(buffer->GetBoneCapacity(), 16u);
    const TFMethod* method = buffer->method;
    Device().UpdateSkinPoseBuffer(buffer, pose.data(), 12);
    EXPECT_EQ(buffer->GetBoneCapacity(), 16u);
    EXPECT_EQ(buffer->method, method);
    Device().UpdateSkinPoseBuffer(buffer, pose.data(), 17);
    EXPECT_EQ(buffer->GetBoneCapacity(), 24u);
    EXPECT_EQ(buffer->method, method); // a uniform array holds 24 bones too
    // The fields do not overlap: the mask fills the low bits, the bone count 4 sits in bits 16 to
    // 18, the last argument starts at bit 19 and the capacity at bit 25.
    EXPECT_EQ(TransformFeedbackProgramKey(4, 0x83, 24, 1), (4ull << 16) + 0x83 + (24ull << 25) + (1ull << 19));
}

TEST_F(TransformFeedbackSkinningTest, GeneratedShaderPlacesTheInputsByChannel)
{
    const core::string text =
        BuildTransformFeedbackVertexShader(kGLESContextES30, 16, TFMethod::kUniformArray, 4, kGPUSkinNormal | kGPUSkinTangent | 1);
    for (const char* line : {"layout(location=0) in vec3 in_vertex;", "layout(location=1) in vec3 in_normal;",
                             "layout(location=2) in ivec4 in_boneIndices;", "layout(location=3) in vec4  in_boneWeights;",
                             "layout(location=4) in vec4 in_tangent;"})
        EXPECT_NE(text.find(line), core::string::npos) << line;
    // Locations are packed without gaps. With no normal the indices move up to 1, and a single
    // bone has a scalar index and no weights, so the tangent follows at 2.
    const core::string one = BuildTransformFeedbackVertexShader(kGLESContextES30, 8, TFMethod::kTexture, 1, 1 | kGPUSkinTangent);
    EXPECT_NE(one.find("layout(location=1) in int in_boneIndices;"), core::string::npos);
    EXPECT_NE(one.find("layout(location=2) in vec4 in_tangent;"), core::string::npos);
}

TEST_F(TransformFeedbackSkinningTest, JobWhoseProgramFailsIsNeitherQueuedNorDrawn)
{
    // Caps that claim room for a uniform array the driver cannot hold: the generated shader fails.
    GetGraphicsCaps().maxVertexUniformComponents = 1 << 20;
    const int bones = 4000;
    const Mesh mesh = MakeMesh(1, bones, kGPUSkinPosition);
    const std::vector<Matrix4x4f> pose = MakePose(bones);
    TransformFeedbackSkinPoseBuffer* buffer = MakePoseBuffer();
    Device().UpdateSkinPoseBuffer(buffer, pose.data(), bones);
    // Confirms the setup: any other form could build successfully and the rest of the test would
    // prove nothing.
    ASSERT_EQ(buffer->method->GetKind(), TFMethod::kUniformArray);
    // A recognisable fill for the destination; finding it unchanged at the end shows that no draw
    // wrote there.
    const std::vector<float> sentinel(mesh.vertices.size(), 123.0f);
    GPUSkinningInfo info;
    info.sourceBuffer = MakeBuffer(false, mesh.vertices.data(), mesh.vertices.size() * 4);
    info.sourceStride = mesh.stride;
    info.boneBuffer = MakeBuffer(false, mesh.bones.data(), mesh.bones.size());
    info.destinationBuffer = MakeBuffer(false, sentinel.data(), sentinel.size() * 4, 1);
    info.vertexCount = kVertices;
    // Holding the batch open means a wrongly queued job would still be pending when the count is
    // read, rather than already run and gone.
    info.lastInBatch = false;
    ConsoleCapture console;
    Device().SkinOnGPU(info, buffer);
    EXPECT_EQ(Device().GetTransformFeedbackSkinning().GetPendingJobCount(), 0u);
    EXPECT_NE(console.Text().find("ERROR: Unable to"), std::string::npos);
    info.lastInBatch = true;
    Device().SkinOnGPU(info, buffer); // the cached failure: still nothing queued, nothing printed again
    EXPECT_EQ(ReadBack(info.destinationBuffer, sentinel.size()), sentinel);
    Device().GetApi().glGetError(); // the failed build's errors were reported already
}

TEST_F(TransformFeedbackSkinningTest, TextureFormWritesANewTextureForEachOfThreeBatches)
{
    GetGraphicsCaps().maxVertexUniformComponents = 64; // no room in uniforms
    GetGraphicsCaps().maxUniformBlockSize = 0;         // nor in a block
    const Mesh mesh = MakeMesh(1, 8, kGPUSkinPosition);
    TransformFeedbackSkinPoseBuffer* buffer = MakePoseBuffer();
    // Bone count and channel mask keep their defaults, which have to describe the one-bone,
    // position-only mesh built above.
    GPUSkinningInfo info;
    info.sourceBuffer = MakeBuffer(false, mesh.vertices.data(), mesh.vertices.size() * 4);
    info.sourceStride = mesh.stride;
    info.boneBuffer = MakeBuffer(false, mesh.bones.data(), mesh.bones.size());
    info.destinationBuffer = MakeBuffer(false, nullptr, mesh.vertices.size() * 4, 1);
    info.vertexCount = kVertices;
    std::vector<uint32_t> textures;
    for (int batch = 0; batch < 4; ++batch)
    {
        std::vector<Matrix4x4f> pose(8);
        for (Matrix4x4f& bone : pose)
            bone.SetTranslate(Vector3f(static_cast<float>(batch), 0.0f, 0.0f));
        Device().UpdateSkinPoseBuffer(buffer, pose.data(), 8);
        ASSERT_EQ(buffer->method->GetKind(), TFMethod::kTexture);
        // Read after the update, which moves on to the next texture, so this is the one the
        // following draw uses.
        textures.push_back(buffer->method->GetCurrentTexture());
        Device().SkinOnGPU(info, buffer);
        // With one unweighted bone, vertex 0 shifts by exactly the batch number, so batch 2 adds 2
        // to x. A draw that read an earlier batch's texture would be off by at least 1.
        EXPECT_NEAR(ReadBack(info.destinationBuffer, 1)[0], mesh.vertices[0] + static_cast<float>(batch), 1e-5f);
    }
    EXPECT_NE(textures[0], textures[1]);
    EXPECT_NE(textures[1], textures[2]);
    EXPECT_NE(textures[0], textures[2]);
    EXPECT_EQ(textures[3], textures[0]); // the ring comes round
    EXPECT_TRUE(NoGLError());
}

#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/GfxDevice/ComputeTypes.h"

class GLESApiLayer;
class DataBufferGLES;
class GfxDeviceGLES;
class Matrix4x4f;

// GPU skinning through transform feedback: a generated vertex shader skins the source vertices with
// the bones of a pose buffer and the destination buffer captures positions, normals and tangents,
// rasterization off. Exists only on a device with hasTransformFeedbackSkinning.

// Where a pose buffer keeps its bones: each bone is the top three rows of its matrix (48 bytes).
class TFMethod
{
public:
    enum Kind : uint32_t
    {
        kUniformArray = 0,
        kUniformBuffer = 1,
        kTexture = 2,
    };
    explicit TFMethod(Kind kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    TFMethod(const TFMethod&) = delete;
    TFMethod& operator=(const TFMethod&) = delete;

    // Writable room for floatCount floats, valid until Commit.
    virtual float* Map(uint32_t floatCount) = 0;
    virtual void Commit() = 0;
    // location: the uniform location (array, texture) or block index (buffer) of the bones.
    virtual void Bind(int location) = 0;
    virtual void Unbind() = 0;
    virtual bool CanHold(uint32_t bones) const = 0;
    // The GL texture the next Bind uses (texture kind only; 0 otherwise).
    virtual uint32_t GetCurrentTexture() const { return 0; }
    Kind GetKind() const { return m_Kind; }

private:
    Kind m_Kind;
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override;
    uint32_t GetBoneCapacity() const override { return capacity; }

    uint32_t capacity = 0; // bones rounded up to a multiple of 8
    TFMethod* method = nullptr; // owned
};

// Bones rounded up to a multiple of 8: the capacity a pose update of boneCount bones asks for.
uint32_t TransformFeedbackPoseCapacity(int boneCount);
// The cache key of a skinning program.
uint64_t TransformFeedbackProgramKey(int bonesPerVertex, uint32_t channelMask, uint32_t capacity, uint32_t methodKind);
// The generated texts (exposed for tests and the content tools).
core::string BuildTransformFeedbackVertexShader(int contextLevel, uint32_t capacity, uint32_t methodKind, int bonesPerVertex,
                                                uint32_t channelMask);
core::string BuildTransformFeedbackFragmentShader(int contextLevel);

// The device's program cache and pending jobs.
class TransformFeedbackSkinningGLES
{
public:
    struct Program
    {
        uint32_t program = 0; // 0: the build failed (jobs that need it are dropped)
        int bonesLocation = -1;
    };

    // Pose update: capacity, method choice, bones written as three rows each.
    void UpdatePose(GLESApiLayer& api, TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* bones, int boneCount);
    // Queues the job (when its program builds); the last of a batch runs every queued job.
    void Skin(GfxDeviceGLES& device, const GPUSkinningInfo& info, TransformFeedbackSkinPoseBuffer& pose);
    // Deletes every cached program and the fragment shader; forgets queued jobs.
    void Release(GLESApiLayer& api);

    size_t GetCachedProgramCount() const { return m_Programs.size(); }
    size_t GetPendingJobCount() const { return m_Jobs.size(); }
    const Program* FindProgram(uint64_t key) const;

private:
    struct Job
    {
        uint64_t key;
        Program program;
        GPUSkinningInfo info;
        TransformFeedbackSkinPoseBuffer* pose;
    };

    const Program& GetProgram(GLESApiLayer& api, uint64_t key, const GPUSkinningInfo& info, const TransformFeedbackSkinPoseBuffer& pose);
    void RunJobs(GfxDeviceGLES& device);

    std::map<uint64_t, Program> m_Programs;
    uint32_t m_FragmentShader = 0;
    std::vector<Job> m_Jobs;
};

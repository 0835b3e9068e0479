/*
 * Skins vertices on the GPU: a generated vertex shader transforms each source vertex by its bones,
 * and transform feedback captures the result in the destination buffer. UpdatePose packs the bone
 * matrices into a uniform array, a uniform buffer or a float texture, whichever the pose's
 * capacity calls for. Skin finds or builds the matching program and queues a job; the job marked
 * last in its batch runs the whole queue with rasterization off. A pose needs an update before its
 * first Skin, and has to stay alive and unchanged until the batch has run, because jobs keep only
 * a pointer to it.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinningGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/StringConversions.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h" // with the vertex channel layout
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"

namespace
{
constexpr uint32_t kFloatsPerBone = 12; // three vec4 rows
constexpr uint32_t kBytesPerBone = kFloatsPerBone * 4;
// Bone counts are rounded up to this step. The capacity is compiled into the shader text, so a
// step of one would build a program for each distinct bone count.
constexpr uint32_t kCapacityStep = 8;
constexpr int kReservedVectors = 10; // vertex uniform vectors the skinning shader keeps for itself
constexpr int kTextureRing = 3;
constexpr GLbitfield kMapWriteInvalidate = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT; // 10
constexpr int kVertexStage = 0, kFragmentStage = 4;
constexpr int kBoneIndexChannel = 4, kBoneWeightChannel = 5;

// Each bone takes three uniform vectors, and the comparison is strict. With 1024 components there
// are 256 vectors, 246 after the reserve, so the limit is 82 and a capacity of 80 fits while 88
// does not. The 64-bit cast keeps the comparison signed: a small component count can make the
// limit negative, which then rejects even zero bones.
bool FitsUniformArray(uint32_t bones)
{
    const int limit = (GetGraphicsCaps().maxVertexUniformComponents / 4 - kReservedVectors) / 3;
    return static_cast<int64_t>(bones) < limit;
}

// Whole bones per block, at 48 bytes each: a block of 16384 bytes holds 341, so a capacity of 336
// fits and 344 does not. The block size only counts when uniform buffers are supported.
bool FitsUniformBuffer(uint32_t bones)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.gles.hasUniformBuffers && static_cast<uint32_t>(caps.maxUniformBlockSize) / kBytesPerBone >= bones;
}

// Keeps the bones in CPU memory between Map and Bind. Uniform values belong to the program object,
// which other poses may share, so they are sent again at each Bind instead of once at Commit.
class UniformTFMethod final : public TFMethod
{
public:
    explicit UniformTFMethod(GLESApiLayer& api) : TFMethod(kUniformArray), m_Api(api), m_Floats(MemoryLabel::GfxDevice) {}
    float* Map(uint32_t floatCount) override
    {
        // The size has to match the request exactly, since Bind derives the vector count from it:
        // capacity 8 gives 96 floats, hence 24 vectors, the length of the shader's array.
        m_Floats.resize_uninitialized(floatCount);
        return m_Floats.data();
    }
    void Commit() override {}
    void Bind(int location) override
    {
        // glUniform4fv writes to the program in use, so the skinning program must be current
        // before this call.
        TAVIX_GL_CHECK(m_Api.glUniform4fv(location, static_cast<GLsizei>(m_Floats.size() / 4), m_Floats.data()));
    }
    void Unbind() override {}
    bool CanHold(uint32_t bones) const override { return FitsUniformArray(bones); }

private:
    GLESApiLayer& m_Api;
    dynamic_array<float> m_Floats;
};

// Holds one reference to a constant buffer at a time. A Map must be followed by Commit before the
// buffer is bound, because Commit ends the mapping or sends the staging copy.
class UniformBufferTFMethod final : public TFMethod
{
public:
    explicit UniformBufferTFMethod(GLESApiLayer& api) : TFMethod(kUniformBuffer), m_Api(api), m_Staging(MemoryLabel::GfxDevice) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->Release();
    }
    float* Map(uint32_t floatCount) override
    {
        // Each update gives back the previous buffer and acquires another, instead of rewriting
        // one that an earlier draw may still be reading.
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        const uint32_t bytes = floatCount * 4;
        m_Buffer = GetBufferManager().Acquire(bytes, kBufferUsageConstant, false);
        m_Size = bytes;
        // The invalidate flag discards the old contents, so floats the caller leaves unwritten are
        // undefined afterwards. A null result is remembered in m_Mapped and tells Commit to take
        // the upload path.
        m_Mapped = static_cast<float*>(m_Buffer->Map(0, bytes, kMapWriteInvalidate));
        if (m_Mapped != nullptr)
            return m_Mapped;
        // Without a mapping the bones are uploaded at commit.
        m_Staging.resize_uninitialized(floatCount);
        return m_Staging.data();
    }
    void Commit() override
    {
        if (m_Buffer == nullptr)
            return;
        if (m_Mapped != nullptr)
            m_Buffer->Unmap();
        else
            m_Buffer->Upload(0, m_Size, m_Staging.data());
        // The pointer is dead once the buffer is unmapped; clearing it keeps the next Commit from
        // unmapping twice.
        m_Mapped = nullptr;
        m_Buffer->RecordUpdate();
    }
    // The location is ignored because the block was tied to binding point 0 when the program was
    // built; the buffer has to go to that same point.
    void Bind(int) override
    {
        if (m_Buffer != nullptr)
            m_Api.BindUniformBuffer(0, m_Buffer->GetBuffer());
    }
    void Unbind() override
    {
        if (m_Buffer != nullptr)
            m_Buffer->RecordRender();
    }
    bool CanHold(uint32_t bones) const override { return FitsUniformBuffer(bones); }

private:
    GLESApiLayer& m_Api;
    DataBufferGLES* m_Buffer = nullptr;
    uint32_t m_Size = 0;
    float* m_Mapped = nullptr;
    dynamic_array<float> m_Staging;
};

// Three float textures in turn, so a batch never rewrites the texture the previous one still reads.
class TextureTFMethod final : public TFMethod
{
public:
    explicit TextureTFMethod(GLESApiLayer& api) : TFMethod(kTexture), m_Api(api), m_Floats(MemoryLabel::GfxDevice) {}
    ~TextureTFMethod() override
    {
        for (uint32_t& texture : m_Textures)
        {
            if (texture != 0)
                DeleteTextureGLES(m_Api, texture);
            // DeleteTextureGLES leaves 0xFFFFFFFF in the name, while this class uses 0 for a slot
            // without a texture.
            texture = 0;
        }
    }
    float* Map(uint32_t floatCount) override
    {
        // One texture row per bone: 12 floats are three RGBA texels, so 96 floats make 8 rows of
        // width 3.
        m_Rows = floatCount / kFloatsPerBone;
        // The array only grows. Leftover floats past the current rows do no harm, as Commit
        // uploads just m_Rows rows.
        if (m_Floats.size() < floatCount)
            m_Floats.resize_uninitialized(floatCount);
        return m_Floats.data();
    }
    void Commit() override
    {
        uint32_t& texture = m_Textures[m_Index];
        DeviceStateGLES* state = gDeviceStateGLES;
        if (m_Heights[m_Index] < m_Rows || texture == 0)
        {
            // Storage from glTexStorage2D is immutable and cannot be enlarged, so a slot that
            // needs more rows gets a new texture name.
            if (texture != 0)
                DeleteTextureGLES(m_Api, texture);
            texture = GenTextureGLES(m_Api);
            // Binding comes first because the storage, parameter and upload calls below act on the
            // texture bound to the active unit, not on a name.
            BindTextureUnitGLES(m_Api, state, texture, 2, 0, kSamplerKindNone);
            TAVIX_GL_CHECK(m_Api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, 3, static_cast<GLsizei>(m_Rows)));
            // Float textures are not filterable on ES: point sampling keeps the texture complete.
            TAVIX_GL_CHECK(m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
            TAVIX_GL_CHECK(m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
            m_Heights[m_Index] = m_Rows;
        }
        else
            BindTextureUnitGLES(m_Api, state, texture, 2, 0, kSamplerKindNone);
        TAVIX_GL_CHECK(m_Api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, static_cast<GLsizei>(m_Rows), GL_RGBA, GL_FLOAT,
                                             m_Floats.data()));
    }
    // Sampler kind 0 is point clamp. Filtering would mix neighbouring matrix rows or neighbouring
    // bones.
    void Bind(int) override { BindTextureUnitGLES(m_Api, gDeviceStateGLES, m_Textures[m_Index], 2, 0, 0); }
    void Unbind() override
    {
        BindTextureUnitGLES(m_Api, gDeviceStateGLES, 0, 2, 0, kSamplerKindNone);
        // The slot moves on after the draw, 0, 1, 2 and back to 0, so the next Commit writes a
        // different texture from the one just drawn with.
        m_Index = (m_Index + 1) % kTextureRing;
    }
    // The bone count is the texture height, so the maximum texture size is the limit.
    bool CanHold(uint32_t bones) const override { return static_cast<uint32_t>(GetGraphicsCaps().maxTextureSize) >= bones; }

    uint32_t GetCurrentTexture() const override { return m_Textures[m_Index]; }

private:
    GLESApiLayer& m_Api;
    uint32_t m_Textures[kTextureRing] = {};
    uint32_t m_Heights[kTextureRing] = {};
    uint32_t m_Index = 0;
    uint32_t m_Rows = 0;
    dynamic_array<float> m_Floats;
};

// Tries the methods in a fixed order: uniform array, uniform buffer, then texture for capacities
// beyond both. With 1024 uniform components and 16384-byte blocks, 80 bones use the array, 88 to
// 336 the buffer and 344 the texture.
TFMethod* ChooseMethod(GLESApiLayer& api, uint32_t capacity)
{
    if (FitsUniformArray(capacity))
        return TAVIX_NEW(UniformTFMethod, MemoryLabel::GfxDevice, api);
    if (FitsUniformBuffer(capacity))
        return TAVIX_NEW(UniformBufferTFMethod, MemoryLabel::GfxDevice, api);
    return TAVIX_NEW(TextureTFMethod, MemoryLabel::GfxDevice, api);
}

void DestroyMethod(TFMethod*& method)
{
    TAVIX_DELETE(method, MemoryLabel::GfxDevice);
    method = nullptr;
}

bool HasNormal(uint32_t mask)
{
    return (mask & kGPUSkinNormal) != 0;
}
bool HasTangent(uint32_t mask)
{
    return (mask & kGPUSkinTangent) != 0;
}
} // namespace

// --- pose buffers ---

TransformFeedbackSkinPoseBuffer::~TransformFeedbackSkinPoseBuffer()
{
    DestroyMethod(method);
}

// Rounds up to a multiple of 8: 1 and 8 give 8, 9 gives 16. Zero and negative counts give 0.
uint32_t TransformFeedbackPoseCapacity(int boneCount)
{
    const uint32_t bones = boneCount > 0 ? static_cast<uint32_t>(boneCount) : 0;
    return (bones + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
}

// Packs what the generated shader depends on into separate bit ranges: the mask below bit 16, the
// influence count from bit 16, the method kind from bit 19 and the capacity from bit 25. Four
// influences add 262144 and capacity 16 adds 536870912. Adding works like a bitwise or only while
// each value stays in its range: mask below 65536, influences below 8, kind below 64.
uint64_t TransformFeedbackProgramKey(int bonesPerVertex, uint32_t channelMask, uint32_t capacity, uint32_t methodKind)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(bonesPerVertex)) << 16) + channelMask +
           (static_cast<uint64_t>(capacity) << 25) + (static_cast<uint64_t>(methodKind) << 19);
}

// Writes the pose into its method's storage and commits it, making the method on the first call.
// Skin reads the capacity and the method kind left here to select the program, so a job queued
// before a later update could end up with a program that no longer matches the pose.
void TransformFeedbackSkinningGLES::UpdatePose(GLESApiLayer& api, TransformFeedbackSkinPoseBuffer& pose,
                                               const Matrix4x4f* bones, int boneCount)
{
    // 1.-3.
    const uint32_t capacity = TransformFeedbackPoseCapacity(boneCount);
    // A method that can hold the new capacity is kept, even if a fresh choice would pick another.
    // Growing from 80 to 88 bones under an array limit of 82 drops the uniform array, and a new
    // method is chosen below.
    if (capacity != pose.capacity && pose.method != nullptr && !pose.method->CanHold(capacity))
        DestroyMethod(pose.method);
    pose.capacity = capacity;
    if (pose.method == nullptr)
        pose.method = ChooseMethod(api, capacity);
    // 4. Row r of a column-major matrix: elements r, r + 4, r + 8, r + 12.
    float* out = pose.method->Map(capacity * kFloatsPerBone);
    // Map covers the whole capacity but only real bones are written: 5 bones leave records 5 to 7
    // of 8 undefined. Vertex bone indices must therefore stay below boneCount. Null bones write
    // nothing.
    const uint32_t written = bones != nullptr ? std::min<uint32_t>(capacity, static_cast<uint32_t>(std::max(boneCount, 0))) : 0;
    for (uint32_t b = 0; b < written; ++b)
    {
        const float* m = bones[b].GetPtr();
        for (int r = 0; r < 3; ++r)
        {
            // Bone 2, row 1 starts at float 2 * 12 + 4 = 28 and takes m[1], m[5], m[9] and m[13].
            // The fourth matrix row is not stored; the shader supplies 0, 0, 0, 1, so only affine
            // matrices survive the trip.
            float* row = out + b * kFloatsPerBone + static_cast<uint32_t>(r) * 4;
            row[0] = m[r];
            row[1] = m[r + 4];
            row[2] = m[r + 8];
            row[3] = m[r + 12];
        }
    }
    pose.method->Commit();
}

// --- generated shaders ---

core::string BuildTransformFeedbackFragmentShader(int contextLevel)
{
    const bool es = IsGLESLevel(contextLevel);
    core::string text = "#version ";
    text += es ? "300 es" : "150";
    text += "\n\n";
    // ES fragment shaders have no default float precision, and the output declaration would not
    // compile without one.
    if (es)
        text += "precision lowp float;\n";
    // Nothing is rasterized while skinning, so this colour is never written. The stage exists
    // because an ES program does not link without a fragment shader.
    text += "out vec4 outcol;\n";
    text += "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";
    return text;
}

// Generates the skinning shader for one combination of capacity, method, influence count and
// channels. Its inputs must agree with the vertex layout set up in RunJobs, and its output names
// with the varyings listed in GetProgram.
core::string BuildTransformFeedbackVertexShader(int contextLevel, uint32_t capacity, uint32_t methodKind, int bonesPerVertex,
                                                uint32_t channelMask)
{
    const bool es = IsGLESLevel(contextLevel);
    const char* precision = es ? " highp " : " ";
    const bool normal = HasNormal(channelMask), tangent = HasTangent(channelMask);
    core::string s = "#version ";
    s += es ? "300 es\n" : "150\n";
    s += "\n";
    // GLSL 1.50 has no layout locations on vertex inputs without this extension; ES 3.00 has them
    // built in. The directive must come before the first declaration.
    if (!es)
        s += "#extension GL_ARB_explicit_attrib_location : enable\n";
    // The capacity sets the length of the bone array and the vertical scale of texture lookups,
    // which is why it is part of the program key.
    s += "const int max_bone_count = " + UnsignedIntToString(capacity) + ";\nconst";
    s += precision;
    s += "float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst";
    s += precision;
    s += "float half_texel = 0.5 * max_bone_count_inv; \nlayout(location=0) in vec3 in_vertex;\n";

    // Inputs: one location per channel, in channel order (position, normal, indices, weights, tangent).
    int location = 1;
    // Locations are handed out without gaps, so they shift with the channels present. Normal, four
    // influences and tangent give 1, 2, 3 and 4; without the normal, indices move to 1, weights to
    // 2 and the tangent to 3.
    if (normal)
        s += "layout(location=" + IntToString(location++) + ") in vec3 in_normal;\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        const bool four = bonesPerVertex == 4;
        s += "layout(location=" + IntToString(location++) + (four ? ") in ivec4 in_boneIndices;\n" : ") in ivec2 in_boneIndices;\n");
        s += "layout(location=" + IntToString(location++) + (four ? ") in vec4  in_boneWeights;\n" : ") in vec2  in_boneWeights;\n");
    }
    else
        s += "layout(location=" + IntToString(location++) + ") in int in_boneIndices;\n";
    if (tangent)
        s += "layout(location=" + IntToString(location++) + ") in vec4 in_tangent;\n";

    s += "out vec3 out_pos;\n";
    if (normal)
        s += "out vec3 out_normal;\n";
    if (tangent)
        s += "out vec4 out_tangent;\n";
    s += "\n";

    switch (methodKind)
    {
    case TFMethod::kUniformArray: s += "uniform vec4 bones[max_bone_count*3];\n"; break;
    case TFMethod::kUniformBuffer: s += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n"; break;
    default:
        // Samplers default to lowp on ES, which would hand back the bones at half precision.
        s += es ? "uniform highp sampler2D bones;\n" : "uniform sampler2D bones;\n";
        break;
    }
    // GET_MATRIX hides the storage from the rest of the shader. It passes the three stored rows as
    // columns of a mat4, so the result is the transpose of the bone matrix.
    s += "#define GET_MATRIX(idx) ";
    switch (methodKind)
    {
    case TFMethod::kUniformArray:
        s += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
        break;
    case TFMethod::kUniformBuffer:
        s += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
        break;
    default:
        s += "mat4(";
        // The x coordinates are the centres of three texels: 1/6, 3/6 and 5/6. In y, half_texel
        // moves to the row centre: with capacity 8, bone 2 samples at 2/8 + 1/16 = 0.3125, the
        // middle of the third row. Level 0 is explicit because a vertex shader has no derivatives
        // to select one.
        s += "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        s += "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), ";
        s += "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
        break;
    }
    s += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";

    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first influence is read without a weight test, so its index must be valid for every
        // vertex. Weights are used as given and not normalized; they need to add up to one, or the
        // position is scaled.
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        // Influences with no weight skip their matrix fetch, which saves work on vertices bound to
        // fewer bones.
        s += "\tif(in_boneWeights[1] > 0.0)\n";
        s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
        {
            s += "\tif(in_boneWeights[2] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n ";
            s += "\tif(in_boneWeights[3] > 0.0)\n";
            s += "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
        }
    }
    else
        s += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";

    // The vector stands on the left because the matrix is transposed: each component becomes the
    // dot product of the vertex with one stored row, whose fourth element is the translation.
    s += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 leaves out the translation. The result is not renormalized, so scale in a bone
    // carries over to the length of the normal.
    if (normal)
        s += "\tout_normal = ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix).xyz;\n";
    // Only xyz is a direction to transform; w passes through unchanged.
    if (tangent)
        s += "\tout_tangent = vec4( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix).xyz, in_tangent.w);\n";
    s += "}\n";
    return s;
}

// --- programs ---

const TransformFeedbackSkinningGLES::Program* TransformFeedbackSkinningGLES::FindProgram(uint64_t key) const
{
    const auto it = m_Programs.find(key);
    return it != m_Programs.end() ? &it->second : nullptr;
}

// Returns the cached program for the key or builds it from the info and the pose, whose method
// must already exist. The fragment shader is the same for all keys, so it is compiled once and
// kept for later builds.
const TransformFeedbackSkinningGLES::Program& TransformFeedbackSkinningGLES::GetProgram(GLESApiLayer& api, uint64_t key,
                                                                                         const GPUSkinningInfo& info,
                                                                                         const TransformFeedbackSkinPoseBuffer& pose)
{
    const auto cached = m_Programs.find(key);
    if (cached != m_Programs.end())
        return cached->second;
    // A failed build is cached too: its messages are printed once and its jobs never run.
    Program& entry = m_Programs[key];
    const int level = GetGraphicsCaps().glesContextLevel;
    if (m_FragmentShader == 0)
    {
        const core::string fragment = BuildTransformFeedbackFragmentShader(level);
        uint32_t shader = api.CreateShader(kFragmentStage, fragment.c_str());
        if (shader != 0 && api.CheckShader(shader))
            m_FragmentShader = shader;
        else
        {
            ConsolePrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n");
            return entry;
        }
    }
    const uint32_t kind = pose.method->GetKind();
    const core::string vertexText = BuildTransformFeedbackVertexShader(level, pose.capacity, kind, info.bonesPerVertex, info.channelMask);
    uint32_t vertex = api.CreateShader(kVertexStage, vertexText.c_str());
    if (vertex == 0 || !api.CheckShader(vertex))
    {
        ConsolePrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n");
        return entry;
    }
    uint32_t program = api.CreateProgram(vertex, 0, 0, 0, m_FragmentShader);
    api.DeleteShader(vertex); // the program keeps it
    const char* varyings[3];
    GLsizei varyingCount = 0;
    if ((info.channelMask & kGPUSkinPosition) != 0)
        varyings[varyingCount++] = "out_pos";
    if (HasNormal(info.channelMask))
        varyings[varyingCount++] = "out_normal";
    if (HasTangent(info.channelMask))
        varyings[varyingCount++] = "out_tangent";
    // Captured varyings take effect at the next link, so they are set before LinkProgram.
    // Interleaved capture packs them in list order: position, normal and tangent make 12 + 12 + 16
    // = 40 bytes per vertex, the layout the destination receives.
    TAVIX_GL_CHECK(api.glTransformFeedbackVaryings(program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS));
    api.LinkProgram(program);
    if (!api.CheckProgram(program))
    {
        ConsolePrintf("ERROR: Unable to link Transform Feedback shader!\n");
        return entry;
    }
    int location = -1;
    if (kind == TFMethod::kUniformBuffer)
    {
        // For this kind the location is a block index. The block is tied to binding point 0, where
        // the method binds its buffer.
        location = static_cast<int>(TAVIX_GL_CHECK(api.glGetUniformBlockIndex(program, "MtxBlock")));
        TAVIX_GL_CHECK(api.glUniformBlockBinding(program, static_cast<GLuint>(location), 0));
    }
    else
    {
        location = TAVIX_GL_CHECK(api.glGetUniformLocation(program, "bones"));
        if (kind == TFMethod::kTexture)
        {
            // glUniform1i acts on the current program. The sampler stays on unit 0 for the life of
            // the program, so each Bind only has to change the texture.
            api.UseProgram(program, false);
            TAVIX_GL_CHECK(api.glUniform1i(location, 0));
        }
    }
    // The entry is filled in only after a successful link; until then it stays the failed build
    // that Skin filters out.
    entry.program = program;
    entry.bonesLocation = location;
    return entry;
}

// --- skinning ---

void TransformFeedbackSkinningGLES::Skin(GfxDeviceGLES& device, const GPUSkinningInfo& info, TransformFeedbackSkinPoseBuffer& pose)
{
    // 1.-2. A job without a program, a method or buffers is dropped, never drawn.
    const bool usable = pose.method != nullptr && info.sourceBuffer != nullptr && info.boneBuffer != nullptr &&
                        info.destinationBuffer != nullptr &&
                        (info.bonesPerVertex == 1 || info.bonesPerVertex == 2 || info.bonesPerVertex == 4);
    if (usable)
    {
        // The key uses the capacity and method as they are now, while the bones themselves are
        // bound when the batch runs.
        const uint64_t key = TransformFeedbackProgramKey(info.bonesPerVertex, info.channelMask, pose.capacity, pose.method->GetKind());
        const Program& program = GetProgram(device.GetApi(), key, info, pose);
        if (program.program != 0)
            m_Jobs.push_back({key, program, info, &pose});
    }
    // This is outside the check above on purpose: a dropped last job still has to run the jobs
    // queued before it.
    if (info.lastInBatch)
        RunJobs(device);
}

void TransformFeedbackSkinningGLES::RunJobs(GfxDeviceGLES& device)
{
    GLESApiLayer& api = device.GetApi();
    DeviceStateGLES& state = device.GetState();
    // An empty batch returns before any GL state is changed.
    if (m_Jobs.empty())
        return;
    api.Enable(kGLCapRasterizerDiscard);
    for (const Job& job : m_Jobs)
    {
        const GPUSkinningInfo& info = job.info;
        auto* destination = static_cast<DrawBufferGLESBase*>(info.destinationBuffer);
        // Transform feedback writes into existing storage and cannot create it, so a destination
        // that has never been filled gets its memory here.
        destination->EnsureBuffer(destination->GetBufferSize());
        if (DataBufferGLES* storage = destination->GetDataBuffer(); storage != nullptr && !storage->IsAllocated())
            storage->Allocate(storage->GetSize(), nullptr);
        api.BindTransformFeedbackBuffer(0, destination->GetGLBuffer());
        // The program is made current before the method binds, because the uniform array method
        // uploads into the current program.
        SetProgramState(state, job.program.program, false, 0);
        job.pose->method->Bind(job.program.bonesLocation);

        // Stream 0 the source vertices, stream 1 the bone records.
        const bool normal = HasNormal(info.channelMask), tangent = HasTangent(info.channelMask);
        VertexChannelLayout layout{};
        auto set = [&](int channel, int stream, int offset, VertexChannelFormat format, int dimension) {
            layout.channels[channel] = ChannelInfo{static_cast<uint8_t>(stream), static_cast<uint8_t>(offset),
                                                   static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
        };
        uint32_t mask = (1u << static_cast<int>(VertexChannel::Position)) | (1u << kBoneIndexChannel);
        set(static_cast<int>(VertexChannel::Position), 0, 0, VertexChannelFormat::Float32, 3);
        if (normal)
        {
            set(static_cast<int>(VertexChannel::Normal), 0, 12, VertexChannelFormat::Float32, 3);
            mask |= 1u << static_cast<int>(VertexChannel::Normal);
        }
        // Source channels are tightly packed, so the tangent starts at byte 24 after a normal and
        // at byte 12 without one.
        if (tangent)
        {
            set(static_cast<int>(VertexChannel::Tangent), 0, normal ? 24 : 12, VertexChannelFormat::Float32, 4);
            mask |= 1u << static_cast<int>(VertexChannel::Tangent);
        }
        // Bone records hold the weights first, then the indices. Four influences take 16 + 16 = 32
        // bytes, two take 8 + 8 = 16, and a single influence is just one 4-byte index with an
        // implied full weight.
        uint32_t boneStride = 4;
        if (info.bonesPerVertex == 4)
        {
            set(kBoneWeightChannel, 1, 0, VertexChannelFormat::Float32, 4);
            set(kBoneIndexChannel, 1, 16, VertexChannelFormat::UInt32, 4);
            boneStride = 32;
        }
        else if (info.bonesPerVertex == 2)
        {
            set(kBoneWeightChannel, 1, 0, VertexChannelFormat::Float32, 2);
            set(kBoneIndexChannel, 1, 8, VertexChannelFormat::UInt32, 2);
            boneStride = 16;
        }
        else
            set(kBoneIndexChannel, 1, 0, VertexChannelFormat::UInt32, 1);
        // The shader for one influence declares no weight input, so the channel stays out of the
        // mask.
        if (info.bonesPerVertex > 1)
            mask |= 1u << kBoneWeightChannel;
        const VertexDeclarationGLES declaration(layout);
        const VertexStreamSource streams[2] = {{info.sourceBuffer, info.sourceStride}, {info.boneBuffer, boneStride}};
        device.BindVertexAttributes(mask, declaration, streams, 2, 0, 0);

        // Drawing points captures exactly one output per source vertex, in source order. The
        // destination needs room for vertexCount captured vertices.
        api.DrawTransformFeedback(kPrimitivePoints, static_cast<int>(info.vertexCount));
        job.pose->method->Unbind();
        static_cast<DrawBufferGLESBase*>(info.sourceBuffer)->RecordRender();
        static_cast<DrawBufferGLESBase*>(info.boneBuffer)->RecordRender();
        if (destination->GetDataBuffer() != nullptr)
            destination->GetDataBuffer()->RecordUpdate();
    }
    m_Jobs.clear();
    api.Disable(kGLCapRasterizerDiscard);
    // Slot 0 is released after the batch so that the last job's buffers do not stay attached. The
    // uniform binding point exists only where the caps report at least one.
    if (GetGraphicsCaps().maxUniformBufferBindings > 0)
        api.BindUniformBuffer(0, 0);
    api.BindTransformFeedbackBuffer(0, 0);
}

// Deletes the GL programs and the shared fragment shader, so the GL context must still be usable.
// Jobs still queued are discarded without running. Afterwards the object is back in its empty
// state and builds programs again on demand.
void TransformFeedbackSkinningGLES::Release(GLESApiLayer& api)
{
    for (auto& entry : m_Programs)
    {
        // Failed builds are cached with program 0 and have nothing to delete.
        if (entry.second.program != 0)
            api.DeleteProgram(entry.second.program);
    }
    m_Programs.clear();
    if (m_FragmentShader != 0)
        api.DeleteShader(m_FragmentShader);
    m_FragmentShader = 0;
    m_Jobs.clear();
}

// --- the device's operations ---

TransformFeedbackSkinningGLES& GfxDeviceGLES::GetTransformFeedbackSkinning()
{
    if (m_Skinning == nullptr)
        m_Skinning = TAVIX_NEW(TransformFeedbackSkinningGLES, MemoryLabel::GfxDevice);
    return *m_Skinning;
}

void GfxDeviceGLES::ReleaseTransformFeedbackSkinning()
{
    if (m_Skinning == nullptr)
        return;
    // The GL objects go first, while the api layer can still be reached through the device; then
    // the object itself is freed.
    m_Skinning->Release(m_Api);
    TAVIX_DELETE(m_Skinning, MemoryLabel::GfxDevice);
    m_Skinning = nullptr;
}

// Null without transform feedback skinning; the update and skin calls below ignore a null pose. A
// new pose has no method until its first update, and Skin drops its jobs until then.
GPUSkinPoseBuffer* GfxDeviceGLES::CreateGPUSkinPoseBuffer()
{
    if (!GetGraphicsCaps().hasTransformFeedbackSkinning)
        return nullptr;
    return TAVIX_NEW(TransformFeedbackSkinPoseBuffer, MemoryLabel::GfxDevice);
}

// The pose must come from CreateGPUSkinPoseBuffer, as the cast is unchecked. Deleting it also
// frees its method's GL storage, so it must not happen while a queued job still points to it.
void GfxDeviceGLES::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    auto* pose = static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer);
    TAVIX_DELETE(pose, MemoryLabel::GfxDevice);
}

void GfxDeviceGLES::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* poses, int boneCount)
{
    if (poseBuffer != nullptr)
        GetTransformFeedbackSkinning().UpdatePose(m_Api, *static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer), poses, boneCount);
}

void GfxDeviceGLES::SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer != nullptr)
        GetTransformFeedbackSkinning().Skin(*this, info, *static_cast<TransformFeedbackSkinPoseBuffer*>(poseBuffer));
}

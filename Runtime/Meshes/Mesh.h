#pragma once

// The geometry asset. Spread over:
//   Mesh.cpp                 construction, sharing, change flags, resizing, index ranges, load steps
//   MeshScriptOperations.cpp the operations the scripting API calls (channels, triangles, clear ...)
//   MeshGeometry.cpp         bounds, normals, triangles, transformed copies
//   MeshSkinning.cpp         bone weights, bone caches, blend shapes
//   MeshTransfer.cpp         the stored form and its validation
//   CompressedMesh.cpp       the bit-packed stored form
//   MeshRenderingData.cpp    device buffers, the real uploader, stream assembly, draw ranges
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/ListenerList.h"
#include "Runtime/Meshes/MeshCollisionCache.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/NamedObject.h"

class SharedReferenceBatch;
class Mesh;
class SharedMeshRenderingData;
struct EngineMessage;
class GfxBuffer;
struct MeshBuffers;
struct DrawBuffersRange;

// The node a renderer embeds to appear in a mesh's user list; the owner receives the mesh messages.
struct MeshUser
{
    MeshUser* next = nullptr;
    MeshUser** previousNext = nullptr; // the previous node's next field (or the list head)
    Object* owner = nullptr;
};

// The narrow path from a mesh to the graphics device: the device layer installs one and receives the
// changed streams and indices of a mesh; the mesh keeps no device objects of its own. Main thread.
class IMeshGfxUploader
{
public:
    virtual ~IMeshGfxUploader() = default;
    // The shared data carries one reference for the device; the uploader releases it (label
    // VertexData) once the device is done with it.
    // False when nothing could be uploaded (no device): the mesh keeps its change bits.
    virtual bool UploadMesh(Mesh& mesh, SharedMeshData* data, bool verticesChanged, bool indicesChanged, bool dynamic) = 0;
    virtual void UnloadMesh(Mesh& mesh) = 0;
};
// The real uploader (device buffers in the mesh's SharedMeshRenderingData) is installed from the
// start; tests may put another in its place and restore it.
void SetMeshGfxUploader(IMeshGfxUploader* uploader);
IMeshGfxUploader* GetMeshGfxUploader();
IMeshGfxUploader& GetDeviceMeshGfxUploader();

// What the device can read as vertex input; meshes convert the other formats to Float32 at load.
struct MeshVertexInputCaps
{
    bool halfFloat = true;
    bool signedByte = true;
    bool deviceColorOrder = false; // colours in swapped byte order: never on this system's devices
};
void SetMeshVertexInputCaps(const MeshVertexInputCaps& caps);
const MeshVertexInputCaps& GetMeshVertexInputCaps();

// Adds the weighted blend-shape deltas to vertices already holding a copy of the source: positions at
// offset 0, normals and tangents at their offsets (negative: absent). The deformation's form of
// Mesh::ApplyBlendShapes for one interleaved stream; any thread, reads only its arguments.
void ApplyBlendShapesToStream(const BlendShapeData& shapes, const float* weights, int weightCount, uint8_t* vertices,
                              uint32_t vertexCount, uint32_t stride, int normalOffset, int tangentOffset);

class Mesh : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Mesh, NamedObject)
    TAVIX_DECLARE_TRANSFER(Mesh)

public:
    static constexpr int kClassVersion = 8;
    static constexpr uint32_t kMaxVertexCount = 65535;

    enum ChangeFlags : uint8_t
    {
        kVerticesChanged = 1 << 0,
        kIndicesChanged = 1 << 1,
        kDynamic = 1 << 2,
        kSecondBufferHint = 1 << 3,
        kColorsInDeviceOrder = 1 << 4,
    };
    // Flags of SetIndexData.
    enum IndexDataFlags
    {
        kIndices16Bit = 1,
        kMarkCollisionChanged = 4,
        kReserveOnly = 8,
        kWholeMeshRange = 16,
        kSkipBoundsUpdate = 32,
    };

    Mesh(MemoryLabel label, ObjectCreationMode mode);
    ~Mesh() override;

    // The CRC-32 of the skin's root bone path (0 for none); animators place an exposed skinned mesh by it.
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }
    // The CRC-32 of each bone's path: how an animator without a transform hierarchy finds its bones.
    const dynamic_array<uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    void SetBoneNameHashes(const dynamic_array<uint32_t>& hashes) { m_BoneNameHashes = hashes; }

    // --- Shared data -------------------------------------------------------------------------
    // No reference taken: valid until the next write.
    const SharedMeshData& GetSharedMeshData() const { return *m_SharedData; }
    // One more reference; the caller releases it with Release (label VertexData).
    SharedMeshData* AcquireSharedMeshData() const;
    // The same reference, taken through a job's batch (complete once the batch is flushed).
    SharedMeshData* AcquireSharedMeshData(SharedReferenceBatch& references) const;
    // Makes the shared data private before a write (a copy when anybody else holds it).
    void UnshareMeshData();

    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    uint32_t GetVertexCount() const { return m_SharedData->GetVertexCount(); }
    uint32_t GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    bool HasChannel(int channel) const { return m_SharedData->m_VertexData.HasChannel(channel); }
    const dynamic_array<uint8_t>& GetIndexBuffer() const { return m_SharedData->m_IndexBuffer; }
    const dynamic_array<BoneWeights4>& GetBoneWeightsArray() const { return m_SharedData->m_BoneWeights; }
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_SharedData->m_BindPoses; }
    void SetBindPoses(const Matrix4x4f* poses, int count);
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }

    // --- Vertex layout -----------------------------------------------------------------------
    // Where new channels go: the two-stream deformable layout for skinned or blend-shaped meshes,
    // otherwise the current streams with every unused channel in stream 0.
    void GetStreamsLayout(uint32_t streamMasks[kVertexStreamCount]) const;
    // Changes vertex count or channels (nothing when neither changes and nothing is forced). Sets the
    // vertices-changed bit but does not notify. False when the vertex block could not be made.
    bool ResizeVertices(uint32_t vertexCount, uint32_t channels, uint32_t forcedChannels,
                        const ChannelFormatDimension formats[kVertexChannelCount], const uint32_t streamMasks[kVertexStreamCount]);
    bool ResizeVertices(uint32_t vertexCount, uint32_t channels);
    void AddChannel(int channel);
    void SetChannelFormat(int channel, VertexChannelFormat format, int dimension);
    void RemoveChannel(int channel);
    // Float16 and SNorm8 channels the device cannot read become Float32 (normals with 3 components);
    // skinned or blend-shaped meshes move into the deformable layout.
    void ConvertUnsupportedChannelFormats();
    // Positions as Float32 x 3 into out (vertex-count entries).
    void ExtractVertexArray(Vector3f* out) const;
    // Four floats per vertex; a UNorm8 channel reads byte / 255.
    void ExtractColorsFloat(float* out) const;
    void ExtractUVSetFloat(int set, float* out, int dimension) const;
    // Colour order between file and device (an unchanged copy here: only the flag changes).
    void RestoreFileColorOrder(bool rewrite);
    void SyncDeviceColorOrder(bool rewrite);
    bool HasColorsInDeviceOrder() const { return (m_ChangeFlags & kColorsInDeviceOrder) != 0; }

    // --- Indices and submeshes ---------------------------------------------------------------
    int GetSubMeshCount() const { return int(m_SharedData->m_SubMeshes.size()); }
    const SubMesh& GetSubMesh(int index) const { return m_SharedData->m_SubMeshes[size_t(index)]; }
    // Null when there are no indices or the submesh starts outside them.
    const uint16_t* GetSubMeshIndexPointer(int submesh) const;
    uint32_t GetPrimitiveCount() const;
    void UpdateSubMeshVertexRange(int submesh);
    // Replaces one submesh's index range in place (flags: IndexDataFlags).
    void SetIndexData(int submesh, uint32_t indexCount, const void* indices, int32_t topology, int flags);
    // SetIndexData behind the checks of the scripting API; false (logged) when refused.
    bool SetIndices(const void* indices, uint32_t count, int submesh, int32_t topology, int flags);
    void SwapIndexEndianness();

    // --- Changes -----------------------------------------------------------------------------
    uint8_t GetChangeFlags() const { return m_ChangeFlags; }
    void ClearChangeFlags(uint8_t flags) { m_ChangeFlags = uint8_t(m_ChangeFlags & ~flags); }
    // Records a change (bit 0 for channels, bit 1 for indices) and sends "OnDidModifyMesh".
    void SetChangedFlags(uint32_t changedChannels, bool indicesChanged);
    void NotifyUsers(const EngineMessage& message);
    void AddUser(MeshUser& user);
    static void RemoveUser(MeshUser& user);
    ListenerList& GetListeners() { return m_Listeners; }
    bool IsCollisionDataChanged() const { return m_CollisionDataChanged; }
    // The cooked collision meshes shared by the colliders that use this mesh unscaled (cooked on
    // first use; kept, stale, after a geometry change); opaque kit meshes of the physics module.
    PhysicsKit::BaseMesh* GetCookedConvexMesh() { return m_CollisionCache.GetConvexMesh(*this); }
    PhysicsKit::BaseMesh* GetCookedTriangleMesh() { return m_CollisionCache.GetTriangleMesh(*this); }
    MeshCollisionCache& GetCollisionCache() { return m_CollisionCache; }
    // Asks every collider for a collision mesh of its own; false unless set.
    bool GetCollisionNeedsOwnCopy() const { return m_CollisionNeedsOwnCopy; }
    void SetCollisionNeedsOwnCopy(bool value) { m_CollisionNeedsOwnCopy = value; }
    // The instance id of the object that made this mesh as its own instance; 0 for a shared asset.
    int32_t GetInstantiationOwner() const { return m_InstantiationOwner; }

    // --- Script operations (MeshScriptOperations.cpp) ----------------------------------------
    bool SetVertices(const Vector3f* values, uint32_t count);
    bool SetNormals(const Vector3f* values, uint32_t count);
    bool SetTangents(const Vector4f* values, uint32_t count);
    bool SetUVs(int set, const float* values, int dimension, uint32_t count);
    bool SetColors32(const ColorRGBA32* values, uint32_t count);
    bool SetColors(const ColorRGBAf* values, uint32_t count);
    // count 0 or null values remove the channel.
    void ExtractColorArray(ColorRGBA32* out) const;
    // Appends the submesh's triangles as 32-bit indices; false (logged) for a missing submesh or
    // lines and points.
    bool GetTriangles(int submesh, dynamic_array<int32_t>& out) const;
    void GetAllTriangles(dynamic_array<int32_t>& out) const;
    bool GetIndices(int submesh, dynamic_array<int32_t>& out) const;
    void SetSubMeshCount(int count, bool recalculateBounds);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(int submesh);
    void RecalculateNormals();
    void MarkDynamic();
    void Clear(bool keepVertexLayout);
    bool SetBoneWeights(const BoneWeights4* weights, uint32_t count);

    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    // Levels 0 (none) to 3, the ones the stored form knows; a higher level is clamped to 3 with an
    // error, so a saved mesh always loads back with its vertices.
    void SetMeshCompression(uint8_t level);
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetLocalAABB(const AABB& aabb) { m_LocalAABB = aabb; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    uint32_t GetMeshHandle() const { return m_MeshHandle; }

    // --- Skinning (MeshSkinning.cpp) ---------------------------------------------------------
    // 4, 2 or 1 bones per vertex (BoneWeights4*, BoneWeights2*, int32*); null for other counts or
    // a mesh without weights.
    const void* GetBoneWeights(int bonesPerVertex);
    // The largest bone index, computed once: -2 when an index is negative.
    int32_t GetMaxBoneIndex();
    bool VerifyBoneIndices();
    // One box per bind pose, recomputed when its size differs from the bind-pose count.
    const dynamic_array<MinMaxAABB>& GetCachedBoneBounds();
    void ClearBoneCaches();
    // Adds the weighted blend-shape deltas to a copy of the vertices (positions, and normals and
    // tangents where both sides have them). weights: one per channel, in the unit of the full weights.
    void ApplyBlendShapes(const float* weights, int weightCount, VertexData& destination) const;
    // The same for four vertices at once, into structure-of-arrays positions (x, y, z rows) and, when
    // given, normals. Used by particle emission from skinned meshes.
    void ApplyBlendShapesToVertices(const float* weights, int weightCount, const uint32_t indices[4], float positions[3][4],
                                    float normals[3][4]) const;

    // The vertices of source in its layout, with its indices and sub-meshes, without bone weights or
    // bind poses: what a skinned bake starts from. The caller then deforms the first stream and
    // records the change.
    void CopyVerticesForBake(const Mesh& source);
    // The first vertex stream for writing (the data unshared first); null without vertices.
    uint8_t* GetFirstStreamForWrite();

    // --- Copies and device -------------------------------------------------------------------
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    static Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);
    void UploadToGfxDevice();
    void UnloadFromGfxDevice();

    // --- Device buffers (MeshRenderingData.cpp) ---------------------------------------------------
    // Null until the first upload.
    SharedMeshRenderingData* GetRenderingData() const { return m_RenderingData; }
    // Copy before write of the rendering data.
    void UnshareRenderingData();
    // What the real uploader runs: the changed streams and indices into device buffers.
    void UploadBuffersToDevice(bool verticesChanged, bool indicesChanged, bool dynamic, bool secondBufferHint);
    // Deletes every device buffer of the mesh.
    void DeleteDeviceBuffers();
    void DeleteSkinWeightBuffers();
    // The bone-weight buffer of 4, 2 or 1 bones per vertex, made once per change; null otherwise.
    GfxBuffer* GetSkinWeightBuffer(int bonesPerVertex);
    // The streams of a draw of the requested channels (an additional-streams mesh's after them); false
    // with out cleared when the mesh has no vertex format or no vertices.
    bool GetVertexBufferStreams(MeshBuffers& out, uint32_t requestedChannels, Mesh* additional, bool appendOnly);
    DrawBuffersRange GetSubMeshDrawRange(int subMesh, bool tessellationActive) const;

    // --- Object operations -------------------------------------------------------------------
    void CleanupBeforeDestroy() override;
    void OnAfterLoadThreaded() override;
    void OnAfterLoad(unsigned modeFlags) override;
    bool IgnoresDependencyTracking() const override { return true; }
    // Whether the data read last made sense; a mesh that did not is emptied by the reader.
    bool ValidateLoadedData();

private:
    template <class TransferFunction>
    void TransferMeshData(TransferFunction& transfer, bool compressed);
    void ReadLegacyVertexArrays(ConvertingBinaryReader& transfer);
    void MarkCollisionDataChanged();
    // Non-empty baked bytes become the shared collision meshes (read through the physics module).
    void FreeUnreadableData();
    void ClearAll();

    SharedMeshData* m_SharedData;
    SharedMeshRenderingData* m_RenderingData = nullptr;
    GfxBuffer* m_SkinWeightBuffers[3] = {}; // 4, 2 and 1 bones per vertex
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_ChangeFlags = kVerticesChanged | kIndicesChanged;
    AABB m_LocalAABB = AABB::zero;
    BlendShapeData m_Shapes;
    dynamic_array<uint32_t> m_BoneNameHashes{MemoryLabel::Geometry};
    dynamic_array<MinMaxAABB> m_CachedBonesAABB{MemoryLabel::Geometry};
    uint32_t m_RootBoneNameHash = 0;
    int32_t m_MaxBoneIndex = -1;
    bool m_CollisionDataChanged = false;
    bool m_CollisionNeedsOwnCopy = false;
    MeshCollisionCache m_CollisionCache;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshHandle = 0;
    MeshUser* m_Users = nullptr;
    ListenerList m_Listeners;
    int32_t m_InstantiationOwner = 0;

    friend class CompressedMesh;
};

#pragma once

#include <cstdint>
#include <vector>

#include "Platform/GIKit/GIKitFraming.h"
#include "Platform/GIKit/GIKitTypes.h"

// The kit's precomputed data objects, their readers (a stream in, a new object or null out) and
// their writers (plain source records in, the framed bytes out). Sizes, counts and offsets are
// checked when the object is read; the cluster indices of texel weights and form factors where the
// solve follows them.
namespace GIKit
{
// --- input workspace: the clusters of a system and the points on them that receive direct light
struct ClusterRecord
{
    Float3 position;
    Float3 normal;
    float area = 0.0f;
    uint32_t firstSample = 0;
    uint32_t sampleCount = 0;
};
static_assert(sizeof(ClusterRecord) == 36);

struct SamplePoint
{
    Float3 position;
    Float3 normal;
};

// Irradiance a cluster receives per unit radiance of each environment face.
struct SkyTransfer
{
    float face[kEnvironmentFaceCount] = {};
};

struct InputWorkspaceSource
{
    GeoGuid guid;
    std::vector<ClusterRecord> clusters;
    std::vector<SamplePoint> samples;
    std::vector<SkyTransfer> sky;     // empty, or one per cluster
    std::vector<Float3> albedo;       // empty, or one per cluster: the albedo before any update
};

struct InputWorkspace
{
    GeoGuid guid;
    FramedData framed;
    uint32_t clusterCount = 0;
    const ClusterRecord* clusters = nullptr;
    uint32_t sampleCount = 0;
    const SamplePoint* samples = nullptr;
    const SkyTransfer* sky = nullptr;
    const Float3* defaultAlbedo = nullptr;
};

InputWorkspace* ReadInputWorkspace(IGeoStream& stream, uint32_t sectionMask);
bool WriteInputWorkspace(IGeoStream& stream, const InputWorkspaceSource& source);
void ReleaseInputWorkspace(InputWorkspace* workspace);

// --- visibility data: one byte per sample point, 255 when the point sees every light
struct VisibilityData
{
    uint32_t length = 0;
    uint8_t* bytes = nullptr;
};

VisibilityData* ReadVisibilityData(IGeoStream& stream);
bool WriteVisibilityData(IGeoStream& stream, const std::vector<uint8_t>& bytes);
void ReleaseVisibilityData(VisibilityData* data);

// --- cluster albedo material data: which albedo texel feeds which cluster
struct AlbedoTexelEntry
{
    uint32_t texel = 0; // row-major index into the albedo texture
    uint32_t cluster = 0;
    GeoGuid instance;   // the renderer instance the texel belongs to
};
static_assert(sizeof(AlbedoTexelEntry) == 24);

struct ClusterAlbedoSource
{
    GeoGuid guid;
    int32_t albedoWidth = 0;
    int32_t albedoHeight = 0;
    uint32_t clusterCount = 0;
    std::vector<AlbedoTexelEntry> entries;
};

struct ClusterAlbedoWorkspaceMaterialData
{
    GeoGuid guid;
    FramedData framed;
    int32_t albedoWidth = 0;
    int32_t albedoHeight = 0;
    uint32_t clusterCount = 0;
    uint32_t entryCount = 0;
    const AlbedoTexelEntry* entries = nullptr;
};

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(IGeoStream& stream);
bool WriteClusterAlbedoWorkspaceMaterialData(IGeoStream& stream, const ClusterAlbedoSource& source);
void ReleaseClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* data);

// --- radiosity system core: output texels as weighted sums of clusters, cluster-to-cluster form factors
struct ClusterWeight
{
    uint32_t cluster = 0;
    float weight = 0.0f;
};

// The fixed header of the file, and the first members of the object read from it: the runtime
// reads the system GUID from the first 16 bytes.
struct RadSystemHeader
{
    GeoGuid guid;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    int32_t albedoWidth = 0;
    int32_t albedoHeight = 0;
    uint32_t clusterCount = 0;
    uint32_t weightsPerTexel = 0;
};

struct RadSystemCoreSource : RadSystemHeader
{
    std::vector<ClusterWeight> texelWeights; // outputWidth x outputHeight x weightsPerTexel
    // Per receiving cluster, the clusters it sees and the fraction of their exitance it receives.
    std::vector<std::vector<ClusterWeight>> formFactors;
};

struct RadSystemCore : RadSystemHeader
{
    FramedData framed;
    const ClusterWeight* texelWeights = nullptr;
    const uint32_t* formFactorOffsets = nullptr; // clusterCount + 1, null when not read
    const ClusterWeight* formFactors = nullptr;
};

// The runtime asks with mask 4: form factors yes, the offline row sums (bit 1) no.
RadSystemCore* ReadRadSystemCore(IGeoStream& stream, uint32_t sectionMask);
bool WriteRadSystemCore(IGeoStream& stream, const RadSystemCoreSource& source);
void ReleaseRadSystemCore(RadSystemCore* core);

// Texture type 0: the output size; 1: the albedo size. False for other types or no core.
bool GetTextureSize(const RadSystemCore* core, int textureType, int32_t& width, int32_t& height);

// --- probe-set core: each probe's L2 SH as weighted sums of cluster exitance and sky radiance
struct ProbeTransferEntry
{
    uint16_t system = 0; // index into the probe set's system GUIDs
    uint16_t reserved = 0;
    uint32_t cluster = 0;
    float sh[kShCoefficientCount] = {};
};
static_assert(sizeof(ProbeTransferEntry) == 44);

struct ProbeSkyTransfer
{
    float face[kEnvironmentFaceCount][kShCoefficientCount] = {};
};

constexpr uint32_t kProbeFlagInsideGeometry = 1;

struct RadProbeSetCoreSource
{
    GeoGuid guid;
    uint32_t probeCount = 0;
    std::vector<GeoGuid> systems;
    std::vector<std::vector<ProbeTransferEntry>> transfer; // one list per probe
    std::vector<ProbeSkyTransfer> sky;                     // empty, or one per probe
    std::vector<uint32_t> flags;                           // empty, or one per probe
};

struct RadProbeSetCore
{
    GeoGuid guid;
    FramedData framed;
    uint32_t probeCount = 0;
    uint32_t systemCount = 0;
    const GeoGuid* systems = nullptr;
    const uint32_t* entryOffsets = nullptr; // probeCount + 1
    const ProbeTransferEntry* entries = nullptr;
    const ProbeSkyTransfer* sky = nullptr;
    const uint32_t* flags = nullptr;
};

RadProbeSetCore* ReadRadProbeSetCore(IGeoStream& stream, uint32_t sectionMask);
bool WriteRadProbeSetCore(IGeoStream& stream, const RadProbeSetCoreSource& source);
void ReleaseRadProbeSetCore(RadProbeSetCore* core);

// --- an RGBX image: int32 width, int32 height, width x height texels of 32 bits
class GeoRGBXTexture
{
public:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture();
    GeoRGBXTexture(const GeoRGBXTexture&) = delete;
    GeoRGBXTexture& operator=(const GeoRGBXTexture&) = delete;

    static GeoRGBXTexture* Create();
    void Release();
    bool Load(IGeoStream& stream, uint32_t sectionMask);
    bool Save(IGeoStream& stream) const;
    bool Resize(int32_t width, int32_t height);

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t* GetTexels() { return m_Texels; }
    const uint32_t* GetTexels() const { return m_Texels; }

private:
    void Clear();
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t* m_Texels = nullptr;
};
} // namespace GIKit

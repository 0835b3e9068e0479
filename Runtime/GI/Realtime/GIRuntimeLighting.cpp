// The kit's view of the scene's lights and sky: hashed each frame, sent only when a hash changes.
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/ForwardLights.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/Realtime/GIEnvironmentFaces.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/SavedMaterialProperties.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/GI/GISettings.h"
#include "Runtime/Textures/Formats/ImageView.h"

namespace
{
constexpr int kLightTypeSpot = 0;
constexpr int kLightTypeDirectional = 1;
constexpr int kLightTypePoint = 2;
constexpr int kLightTypeArea = 3;
constexpr int kBakeTypeArea = 2;
// The one bake bit UpdateLights admits. A light passes when its bake value has no bit outside the
// mask: 4 and 0 pass, while 1, 2 and 5 do not.
constexpr uint32_t kRealtimeBakeMask = 4;
constexpr float kMatrixQuantisation = 1000.0f;
// Ratio between the tangents of the inner and the outer half angle of a spot light, used in
// IssueLightUpdate.
constexpr float kInnerConeFactor = 0.71875f;
constexpr int kAmbientSkybox = 0;
constexpr int kAmbientTrilight = 1;
// Sample distances of falloff entries 2 to 14, as fractions of the range.
constexpr float kFalloffDistances[] = {0.6813852f, 0.5345225f, 0.4432026f, 0.3779645f, 0.3273268f, 0.2857143f, 0.25f,
                                       0.2182179f, 0.1889822f, 0.1611646f, 0.1336306f, 0.1048285f, 0.0714286f};

// Chains the bytes into the running hash (seeds are the previous result).
void Chain(Hash128& hash, const void* data, size_t size)
{
    SpookyHash::Hash128(data, size, &hash.u64[0], &hash.u64[1]);
}

template <class T>
void ChainValue(Hash128& hash, const T& value)
{
    Chain(hash, &value, sizeof(value));
}

ColorRGBAf ToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

GIKit::Float4 ToFloat4(const Vector3f& v, float w)
{
    return GIKit::Float4{v.x, v.y, v.z, w};
}

// Area lights keep their range in a field of their own; hashing and sending both go through here
// so that they agree on the value.
float LightRange(const SharedLightData& data)
{
    return data.m_Type == kLightTypeArea ? data.m_AreaRange : data.m_Range;
}

Material* ResolveSkybox(const RenderSettings& settings)
{
    return settings.m_SkyboxMaterial;
}
} // namespace

// Built on first use and kept until the destructor frees it. Low entries lie far from the light
// and high entries near it; entries from 15 on keep the kit's default values.
const float* GIRuntimeManager::GetLightFalloffTable()
{
    if (m_LightFalloffTable == nullptr)
    {
        m_LightFalloffTable = new float[GIKit::kFalloffTableSize];
        GIKit::GetDefaultFalloffTable(m_LightFalloffTable);
        m_LightFalloffTable[0] = 0.0f;
        m_LightFalloffTable[1] = 0.0f;
        // The curve takes the squared fraction of the range: entry 8 reads distance 0.25 and so
        // evaluates the curve at 0.0625.
        for (int i = 2; i <= 14; ++i)
        {
            const float x = kFalloffDistances[i - 2];
            m_LightFalloffTable[i] = LightAttenuationCurve(x * x);
        }
    }
    return m_LightFalloffTable;
}

// The result is both the change detector and the light's identity in the kit. A light whose colour
// changes therefore shows up in UpdateLights as one hash removed and another added, and a property
// left out of this hash would not reach the kit when it changes.
Hash128 GIRuntimeManager::ComputeLightHash(const Light& light)
{
    const SharedLightData& data = light.GetSharedLightData();
    Hash128 hash;
    ChainValue(hash, data.m_Type);
    Matrix4x4f matrix = data.m_WorldToLocal;
    if (data.m_Type == kLightTypeDirectional)
    {
        // Only a directional light's orientation lights the scene: moving it keeps its hash.
        matrix[12] = 0.0f;
        matrix[13] = 0.0f;
        matrix[14] = 0.0f;
        matrix[15] = 1.0f;
    }
    // Elements are cut to thousandths so that float noise does not count as a change: 0.2501 and
    // 0.2503 both become 250. The integers get a hash of their own, which is then chained into the
    // light's hash.
    int32_t quantised[16];
    for (int i = 0; i < 16; ++i)
        quantised[i] = static_cast<int32_t>(matrix[i] * kMatrixQuantisation + 0.5f);
    Hash128 matrixHash;
    Chain(matrixHash, quantised, sizeof(quantised));
    ChainValue(hash, matrixHash);
    ChainValue(hash, LightRange(data));
    ChainValue(hash, data.m_SpotAngle);
    ChainValue(hash, data.m_Color);
    ChainValue(hash, data.m_Intensity);
    ChainValue(hash, light.GetBounceIntensity());
    ChainValue(hash, data.m_Shadows.m_Type);
    // These sixteen zero bytes belong to the hash layout. Each chained call is seeded by the
    // previous result, so leaving one out changes the hash of every light.
    const uint32_t zero4 = 0;
    const uint64_t zero8 = 0;
    ChainValue(hash, zero4);
    ChainValue(hash, zero4);
    ChainValue(hash, zero8);
    return hash;
}

// Collects the lights that count right now, compares them with those of the last call and sends
// only the difference. m_Lights mirrors what was handed over, which is why RecreateUpdateManager
// resets it: the new manager then receives every light again.
void GIRuntimeManager::UpdateLights()
{
    const uint32_t mask = GetGISettings().m_EnableRealtimeLightmaps ? kRealtimeBakeMask : 0;
    SortedHashSet<GILightRecord>& current = m_CurrentLights;
    current.Clear();
    if (const LightManager* manager = GetLightManager())
    {
        for (const LightManager::Node* node = manager->Begin(); node != manager->End(); node = node->next)
        {
            const Light* light = node->owner;
            if (light == nullptr || light->IsPersistent() || !light->GetEnabled())
                continue;
            const GameObject* gameObject = light->GetGameObjectPtr();
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
            const SharedLightData& data = light->GetSharedLightData();
            // Area lights count as bake value 2 whatever their own setting says, and 2 has no bit
            // in the mask, so they are filtered out here.
            const uint32_t bake = data.m_Type == kLightTypeArea ? kBakeTypeArea : static_cast<uint32_t>(data.m_Lightmapping);
            if ((bake & mask) != bake)
                continue;
            current.Insert(GILightRecord{ComputeLightHash(*light), light->GetInstanceID()});
        }
    }
    dynamic_array<GILightRecord> added(MemoryLabel::TempAlloc);
    dynamic_array<GILightRecord> removed(MemoryLabel::TempAlloc);
    if (DiffSortedHashSets(m_Lights, current, added, removed) == 0)
        return;
    dynamic_array<int> indices(MemoryLabel::TempAlloc);
    for (const GILightRecord& record : removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveLight(ToGeoGuid(record.hash));
        // Indices are gathered first and erased together after the loop, because erasing one
        // record at a time would shift the indices of the others.
        const int index = m_Lights.Find(record.hash);
        if (index >= 0)
            indices.push_back(index);
    }
    m_Lights.EraseIndices(indices);
    for (const GILightRecord& record : added)
    {
        // The record is kept even if nothing is sent, for instance with a bounce intensity of 0.
        // Such a light is not tried again each frame; once its bounce changes, its hash changes
        // too and it comes back as added.
        m_Lights.Insert(record);
        Object* object = FindRegisteredObject(record.instanceID);
        const Light* light = object != nullptr && object->GetType() == TypeOf<Light>() ? static_cast<const Light*>(object) : nullptr;
        IssueLightUpdate(record, light);
    }
}

// Translates one light into the kit's directional, point or spot form under the GUID made from its
// hash. False means that nothing was sent: no manager, no light, another light type or no bounce.
bool GIRuntimeManager::IssueLightUpdate(const GILightRecord& record, const Light* light)
{
    if (m_UpdateManager == nullptr || light == nullptr)
        return false;
    const SharedLightData& data = light->GetSharedLightData();
    const int type = data.m_Type;
    if (type != kLightTypeSpot && type != kLightTypeDirectional && type != kLightTypePoint)
        return false;
    const float bounce = light->GetBounceIntensity();
    if (bounce == 0.0f)
        return false;
    // Intensity and bounce scale the colour in gamma space, before the conversion. A channel of
    // 0.5 with a scale of 2 reaches the conversion as 1.0, which is brighter than twice the linear
    // value of 0.5.
    const float scale = data.m_Intensity * bounce;
    const ColorRGBAf linear =
        ToLinear(ColorRGBAf(data.m_Color.r * scale, data.m_Color.g * scale, data.m_Color.b * scale, data.m_Color.a * scale));
    const GIKit::Float4 colour{linear.r, linear.g, linear.b, linear.a};
    const GIKit::Float4 direction = type == kLightTypePoint ? GIKit::Float4{} : ToFloat4(data.GetForward(), 0.0f);
    const GIKit::Float4 position = ToFloat4(data.m_LocalToWorld.GetPosition(), 1.0f);
    const GIKit::GeoGuid guid = ToGeoGuid(record.hash);
    const float* falloff = GetLightFalloffTable();
    if (type == kLightTypeDirectional)
    {
        m_UpdateManager->UpdateLight(guid, GIKit::DirectionalLight{direction, colour});
        return true;
    }
    if (type == kLightTypePoint)
    {
        GIKit::PointLight point;
        point.position = position;
        point.colour = colour;
        point.range = LightRange(data);
        // The kit struct holds its own copy of the table. The copy size comes from the struct, so
        // its array must not be longer than the kFalloffTableSize floats allocated for the table.
        std::memcpy(point.falloff, falloff, sizeof(point.falloff));
        m_UpdateManager->UpdateLight(guid, point);
        return true;
    }
    GIKit::Spotlight spot;
    spot.position = position;
    spot.direction = direction;
    spot.colour = colour;
    spot.range = LightRange(data);
    const float outer = data.m_SpotAngle * kDeg2Rad;
    spot.outerAngle = outer;
    // The cone is narrowed by its tangent, not by its angle: an outer angle of 60 degrees has a
    // half-angle tangent of about 0.577, times 0.71875 is about 0.415, which gives an inner angle
    // of about 45 degrees.
    spot.innerAngle = 2.0f * std::atan(kInnerConeFactor * std::tan(outer * 0.5f));
    std::memcpy(spot.falloff, falloff, sizeof(spot.falloff));
    m_UpdateManager->UpdateLight(guid, spot);
    return true;
}

// --- the environment ------------------------------------------------------------------------

Hash128 ComputeMaterialHash(const Material& material)
{
    const TavixPropertySheet& saved = material.GetSavedProperties();
    std::vector<Hash128> entries;
    entries.reserve(saved.m_TexEnvs.size() + saved.m_Floats.size() + saved.m_Colors.size());
    // Hashes the property's name together with its value, so that the same number moved to another
    // property gives another entry.
    auto entry = [&entries](FastPropertyName name, const void* value, size_t size) {
        Hash128 hash;
        const char* text = name.GetName();
        Chain(hash, text, std::strlen(text));
        Chain(hash, value, size);
        entries.push_back(hash);
    };
    for (const auto& [name, texEnv] : saved.m_TexEnvs)
    {
        // The texture itself is not hashed: only where it lies.
        const float placement[4] = {texEnv.m_Scale.x, texEnv.m_Scale.y, texEnv.m_Offset.x, texEnv.m_Offset.y};
        Hash128 hash;
        const char* text = name.GetName();
        Chain(hash, text, std::strlen(text));
        Chain(hash, placement, 8);
        Chain(hash, placement + 2, 8);
        entries.push_back(hash);
    }
    for (const auto& [name, value] : saved.m_Floats)
        entry(name, &value, sizeof(value));
    for (const auto& [name, color] : saved.m_Colors)
        entry(name, &color, sizeof(color));
    // Sorting makes the result independent of the order in which the property containers are
    // walked. Without it, two materials with equal properties in a different order would hash
    // differently.
    std::sort(entries.begin(), entries.end(), Hash128Less);
    Hash128 hash;
    if (!entries.empty())
        Chain(hash, entries.data(), entries.size() * sizeof(Hash128));
    ChainValue(hash, material.GetLightmapFlags());
    const core::string& keywords = material.GetKeywordString();
    Chain(hash, keywords.data(), keywords.size());
    return hash;
}

// A default hash means that there is no realtime environment, and UpdateEnvironment tells the kit
// so. Otherwise the hash covers the inputs of the ambient mode in use, so that editing a colour
// the mode ignores does not trigger a new render.
Hash128 GIRuntimeManager::ComputeEnvironmentHash() const
{
    const GISettings& gi = GetGISettings();
    // With baked lightmaps on, the environment is realtime only in lighting mode 0; with them off,
    // the mode does not matter.
    const bool realtime = gi.m_EnableRealtimeLightmaps && (gi.m_EnvironmentLightingMode == 0 || !gi.m_EnableBakedLightmaps);
    if (!realtime)
        return Hash128();
    Hash128 hash;
    const RenderSettings* settings = GetRenderSettings();
    const int32_t mode = settings != nullptr ? settings->m_AmbientMode : kAmbientSkybox;
    if (settings != nullptr)
    {
        Material* skybox = ResolveSkybox(*settings);
        // Skybox mode without a material falls to the last branch and hashes the sky colour,
        // matching RenderEnvironment, which then fills the faces with that colour.
        if (mode == kAmbientSkybox && skybox != nullptr)
        {
            ChainValue(hash, ComputeMaterialHash(*skybox));
            ChainValue(hash, HashQuantizedVector3(GetSunDirection(*settings)));
            ChainValue(hash, settings->m_AmbientIntensity);
        }
        else if (mode == kAmbientTrilight)
        {
            ChainValue(hash, ToLinear(settings->m_AmbientSkyColor));
            ChainValue(hash, ToLinear(settings->m_AmbientEquatorColor));
            ChainValue(hash, ToLinear(settings->m_AmbientGroundColor));
        }
        else
        {
            const ColorRGBAf& sky = settings->m_AmbientSkyColor;
            if (sky.r != 0.0f || sky.g != 0.0f || sky.b != 0.0f)
                ChainValue(hash, ToLinear(sky));
        }
    }
    // The mode and the tag are chained last in every case, so a black sky, which adds no colour
    // above, still differs from the default hash that stands for no environment.
    ChainValue(hash, mode);
    ChainValue(hash, kEnvironmentVersionTag);
    return hash;
}

void GIRuntimeManager::UpdateEnvironment()
{
    const Hash128 hash = ComputeEnvironmentHash();
    // Returning without a manager leaves the stored hash alone, so the change is still pending
    // when a manager exists.
    if (hash == m_EnvironmentHash || m_UpdateManager == nullptr)
        return;
    const GIKit::GeoGuid guid = ToGeoGuid(m_EnvironmentGuid);
    if (hash == Hash128())
        m_UpdateManager->SetEnvironmentNoData(guid);
    else
    {
        // Six faces of 16-byte texels: a resolution of 64 needs 64 * 64 * 16 * 6 = 393216 bytes.
        // The buffer is kept between calls and replaced only when this size changes.
        const int size = m_EnvironmentResolution * m_EnvironmentResolution * kEnvironmentFaceBytesPerTexel * 6;
        if (size != m_EnvironmentBufferSize || m_EnvironmentBuffer == nullptr)
        {
            if (m_EnvironmentBuffer != nullptr)
                TAVIX_FREE(MemoryLabel::GI, m_EnvironmentBuffer);
            m_EnvironmentBuffer = static_cast<GIKit::Float4*>(TAVIX_MALLOC_ALIGNED(MemoryLabel::GI, static_cast<size_t>(size), 16));
            m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? size : 0;
        }
        if (m_EnvironmentBuffer != nullptr && RenderEnvironment(m_EnvironmentResolution, m_EnvironmentBuffer))
            m_UpdateManager->SetEnvironment(guid, m_EnvironmentResolution, m_EnvironmentBuffer);
        else
            m_UpdateManager->SetEnvironmentNoData(guid);
    }
    // The kit takes the faces at once; every system sees the new sky on the next update.
    m_UpdateManager->UpdateAllSystems(-1);
    // Stored on the no-data paths as well, so a failed render is tried again only once the hash
    // changes or is reset.
    m_EnvironmentHash = hash;
}

// Fills the buffer with six faces, drawn from the skybox, built from the three ambient colours or
// set to one flat colour. The buffer must hold resolution * resolution * 6 texels. False, with no
// settings or a failed skybox render, makes the caller report no data.
bool GIRuntimeManager::RenderEnvironment(int resolution, GIKit::Float4* buffer)
{
    const RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return false;
    EnvironmentFaceTarget target{buffer, resolution, 1.0f};
    const int mode = settings->m_AmbientMode;
    if (mode == kAmbientSkybox)
    {
        if (Material* skybox = ResolveSkybox(*settings))
            return RenderSkyboxEnvironment(*skybox, *settings, target);
    }
    if (mode == kAmbientTrilight)
    {
        // In face order +X, -X, +Y, -Y, +Z, -Z the sky colour goes up, the ground colour down and
        // the equator colour to the four sides.
        const ColorRGBAf faces[6] = {settings->m_AmbientEquatorColor, settings->m_AmbientEquatorColor, settings->m_AmbientSkyColor,
                                     settings->m_AmbientGroundColor,  settings->m_AmbientEquatorColor, settings->m_AmbientEquatorColor};
        std::vector<uint32_t> texels(static_cast<size_t>(resolution) * static_cast<size_t>(resolution));
        for (int face = 0; face < 6; ++face)
        {
            const ColorRGBA32 packed = ColorRGBA32::FromFloatColor(faces[face]);
            // The bytes are laid out as A, R, G, B in memory and copied into the word, so the
            // layout matches ARGB32 on any byte order.
            const uint8_t argb[4] = {packed.a, packed.r, packed.g, packed.b};
            uint32_t word = 0;
            std::memcpy(&word, argb, sizeof(word));
            std::fill(texels.begin(), texels.end(), word);
            const ImageView image(resolution, resolution, resolution * 4, kTexFormatARGB32, texels.data());
            WriteEnvironmentFace(target, image, face, true);
        }
        return true;
    }
    // The flat colour is converted once and written as floats directly, without the 8-bit packing
    // used for the three-colour faces.
    const ColorRGBAf sky = ToLinear(settings->m_AmbientSkyColor);
    const size_t count = static_cast<size_t>(resolution) * static_cast<size_t>(resolution) * 6;
    for (size_t i = 0; i < count; ++i)
        buffer[i] = GIKit::Float4{sky.r, sky.g, sky.b, sky.a};
    return true;
}

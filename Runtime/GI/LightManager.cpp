/*
 * Keeps the known lights in a linked ring, chooses those that count as realtime lights and turns
 * them into the ActiveLight records used by culling and drawing. SplitLightsByType filters and
 * sorts the ring; the two setup functions for directional and local lights then fill records on
 * top of a shared set of fields. Each record holds a reference on its light, which
 * ActiveLights::Clear gives back. FillLightRenderData stands apart and converts a single light
 * into shader values. The manager and the culling callbacks are globals without locks, and the
 * manager exists only between its create and destroy calls.
 */
#include "Runtime/GI/LightManager.h"

#include <limits>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Textures/Codecs/PixelCodecs.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr float kMinimumRealtimeIntensity = 0.001f;
constexpr float kMinimumSpotRangeAndAngle = 0.001f;
constexpr float kMinimumPointRange = 1e-8f;
constexpr float kShadowedLightImportanceFactor = 16.0f;
// The light falls to about zero at its range: 25 / range² is the attenuation of the lookup texture.
constexpr float kAttenuationAtUnitRange = 25.0f;
// Light volumes grow by this much beyond their sphere when tested against the clip planes.
constexpr float kLightVolumeClipFactor = 1.27f;
// Both tolerances lean towards reporting an intersection: a near plane at 0.3 is tested as 0.3003,
// a far plane at 1000 as 999.
constexpr float kNearClipTolerance = 1.001f;
constexpr float kFarClipTolerance = 0.999f;

LightManager* s_LightManager = nullptr;
LightCullingCallbacks s_LightCullingCallbacks;

// 0 means no baked index, 1 a baked index with realtime-only lightmapping, 2 the remaining lights.
// IsValidRealtimeLight rejects those that answer 2, so records made from SplitLightsByType carry 0
// or 1.
int32_t LightmapBakeTypeOf(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return 2;
    if (light.m_BakedIndex < 0)
        return 0;
    return light.m_Lightmapping == kLightmappingRealtimeOnly ? 1 : 2;
}

// The fields every record takes from its light.
void SetupCommonFields(SharedLightData& light, ActiveLight& record)
{
    // Paired with the Release in ActiveLights::Clear. Setting up the same record twice would take
    // two references and give back one.
    light.Retain();
    record.light = &light;
    record.shadowedLightIndex = -1;
    record.lightmapBakeType = LightmapBakeTypeOf(light);
    record.cullingMask = light.m_CullingMask;
    record.hasCookie = light.m_HasCookie != 0;
    // Reset first, because filling from a null texture writes only the ID and would leave the
    // other fields as they were.
    record.cookieTexture = TextureBindingInfo();
    FillTextureBindingInfo(record.cookieTexture, light.GetCookieTexture(), true);
    record.renderMode = light.m_RenderMode;
    record.lightType = light.m_Type;
    record.importance = light.GetImportance();
    // Neutral values from here on, which directional lights keep. A local light replaces them
    // afterwards, so this function has to run before the local fields are set.
    record.intersectsNear = false;
    record.intersectsFar = false;
    record.hasSecondEye = false;
    record.boundingSphere = Sphere{Vector3f(0.0f, 0.0f, 0.0f), 0.0f};
    record.position = Vector3f(0.0f, 0.0f, 0.0f);
    record.range = 0.0f;
}

void ZeroRects(ActiveLight& record)
{
    record.screenRects[0] = record.screenRects[1] = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}
} // namespace

// --- ActiveLights ---

ActiveLights::ActiveLights() : lights(MemoryLabel::Culling)
{
    lights.reserve(1);
}

ActiveLights::~ActiveLights()
{
    Clear();
}

void ActiveLights::Clear()
{
    // The references must be given back while the records still exist; clearing the array alone
    // would leak them.
    for (ActiveLight& record : lights)
        record.light->Release();
    lights.clear();
    hasMainLight = false;
    directionalCount = onScreenSpotCount = onScreenPointCount = offScreenSpotCount = offScreenPointCount = 0;
    anyDirectionalCastsShadows = false;
}

// --- The manager ---

LightManager::LightManager()
{
    // The head is a sentinel that points at itself while the ring is empty, so linking and
    // unlinking need no null checks.
    m_Head.previous = m_Head.next = &m_Head;
}

LightManager::~LightManager()
{
    // Lights outliving the manager find themselves unlinked.
    while (m_Head.next != &m_Head)
        RemoveLight(*m_Head.next);
}

void LightManager::AddLight(Node& node)
{
    // Adding a linked node moves it to the end and leaves the count unchanged.
    if (node.IsLinked())
        RemoveLight(node);
    // Linked in just before the head, which is the tail of the ring, so iteration follows the
    // order of adding. The node stays the caller's and must be removed before it is destroyed.
    node.previous = m_Head.previous;
    node.next = &m_Head;
    m_Head.previous->next = &node;
    m_Head.previous = &node;
    ++m_Count;
}

void LightManager::RemoveLight(Node& node)
{
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Null links mark the node as unlinked, which makes a second removal do nothing and keeps the
    // count right.
    node.previous = node.next = nullptr;
    --m_Count;
}

SharedLightData* LightManager::FindMainDirectionalLight(bool checkValid) const
{
    dynamic_array<SharedLightData*> directional(MemoryLabel::TempAlloc);
    for (const Node* node = Begin(); node != End(); node = node->next)
    {
        SharedLightData* light = node->light;
        if (light->m_Type != kLightDirectional)
            continue;
        // The full mask accepts a light with at least one culling bit set. Without checkValid,
        // lights that culling would reject, such as those of zero intensity, can be chosen too.
        if (checkValid && !IsValidRealtimeLight(*light, 0xFFFFFFFFu))
            continue;
        directional.push_back(light);
    }
    const int index = FindMainLightIndex(directional.data(), directional.size());
    // Null when there is no candidate, which includes the case where the lights are all marked not
    // important.
    return index >= 0 ? directional[static_cast<size_t>(index)] : nullptr;
}

LightManager* GetLightManager()
{
    return s_LightManager;
}

void CreateLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = TAVIX_NEW(LightManager, MemoryLabel::Renderer);
}

void DestroyLightManager()
{
    TAVIX_DELETE(s_LightManager, MemoryLabel::Renderer);
    // Cleared so that GetLightManager answers null from now on and a later create call makes a new
    // manager.
    s_LightManager = nullptr;
}

// --- Choosing lights ---

bool IsValidRealtimeLight(const SharedLightData& light, uint32_t cullingMask)
{
    if (light.m_Type == kLightArea)
        return false;
    if (light.m_BakedIndex >= 0 && light.m_Lightmapping != kLightmappingRealtimeOnly)
        return false;
    if ((light.m_CullingMask & cullingMask) == 0)
        return false;
    // Written as a negated comparison so that a NaN intensity is rejected as well; the range tests
    // below also fail for NaN.
    if (!(light.m_Intensity >= kMinimumRealtimeIntensity))
        return false;
    if (light.m_Type == kLightSpot)
        return light.m_Range >= kMinimumSpotRangeAndAngle && light.m_SpotAngle >= kMinimumSpotRangeAndAngle;
    if (light.m_Type == kLightPoint)
        return light.m_Range >= kMinimumPointRange;
    return true;
}

int FindMainLightIndex(SharedLightData* const* lights, size_t count)
{
    int best = -1;
    float bestImportance = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < count; ++i)
    {
        const SharedLightData& light = *lights[i];
        if (light.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float importance = light.GetImportance();
        // A shadowed light of importance 1 counts as 16 and so beats an unshadowed one of 15.
        if (light.m_Shadows.m_Type != kLightShadowsNone)
            importance *= kShadowedLightImportanceFactor;
        // The first candidate is taken whatever its importance. The strict comparison then lets
        // the earlier light win a tie, so the choice depends on the order of the list.
        if (best < 0 || importance > bestImportance)
        {
            best = static_cast<int>(i);
            bestImportance = importance;
        }
    }
    return best;
}

Sphere LocalLightBoundingSphere(const SharedLightData& light)
{
    // A spot's cone reaches range / cos(half angle) from its apex.
    const float radius = light.m_Type == kLightSpot ? light.m_Range * light.m_SpotInverseCosine : light.m_Range;
    // A spot of range 10 and 90 degrees gets a radius of about 14.14.
    return Sphere{light.GetWorldPosition(), radius};
}

void SplitLightsByType(const LightManager& manager, dynamic_array<SharedLightData*>& directional, LocalLightList& local,
                       const CameraCullingParameters& parameters)
{
    for (const LightManager::Node* node = manager.Begin(); node != manager.End(); node = node->next)
    {
        SharedLightData* light = node->light;
        if (!IsValidRealtimeLight(*light, parameters.cullingMask))
            continue;
        switch (light->m_Type)
        {
            case kLightDirectional:
                directional.push_back(light);
                break;
            case kLightSpot:
            case kLightPoint:
            {
                // The three arrays grow together, so one index addresses the same light in each of
                // them; culling relies on that.
                local.lights.push_back(light);
                local.spheres.push_back(LocalLightBoundingSphere(*light));
                local.shadowFlags.push_back(light->m_Shadows.m_Type != kLightShadowsNone ? 1 : 0);
                break;
            }
            default:
                // Area lights do not arrive here, since IsValidRealtimeLight has already turned
                // them away.
                ErrorStringObject("Unsupported light type", light->m_OwnerInstanceID);
                break;
        }
    }
}

void AddDirectionalActiveLights(SharedLightData* const* lights, size_t count, ActiveLights& out)
{
    const int mainIndex = FindMainLightIndex(lights, count);
    out.hasMainLight = mainIndex >= 0;
    // The main light goes first, so record 0 is the main light whenever hasMainLight is set. The
    // loop below skips it to avoid a second record but still looks at its shadows.
    if (mainIndex >= 0)
        SetupActiveDirectionalLight(*lights[mainIndex], out[AddActiveLight(out)]);
    for (size_t i = 0; i < count; ++i)
    {
        if (static_cast<int>(i) != mainIndex)
            SetupActiveDirectionalLight(*lights[i], out[AddActiveLight(out)]);
        if (lights[i]->m_Shadows.m_Type != kLightShadowsNone)
            out.anyDirectionalCastsShadows = true;
    }
    // Takes the whole size as the count, so out must be empty when this function is called.
    out.directionalCount = out.size();
}

// --- Records ---

size_t AddActiveLight(ActiveLights& lights)
{
    // The new record has no light yet. It must be set up before the next Clear, which calls
    // Release through its light pointer.
    lights.lights.push_back(ActiveLight{});
    return lights.size() - 1;
}

void SetupActiveDirectionalLight(SharedLightData& light, ActiveLight& record)
{
    SetupCommonFields(light, record);
    // Says only that distance does not rule shadows out; whether the light has shadows at all is
    // its own shadow type, which is not consulted here.
    record.castsShadows = true;
    record.isOnScreen = true;
    const float infinity = std::numeric_limits<float>::infinity();
    // Infinite extents and a full-viewport rectangle keep a directional light from being rejected
    // by bounds or by scissor.
    record.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(infinity, infinity, infinity));
    record.screenRects[0] = record.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    record.isOffScreen = false;
    record.fade = 1.0f;
}

void SetupActiveLocalLight(const CameraCullingParameters& parameters, const Sphere& sphere, const Rectf* rects, bool stereo,
                           bool onScreen, SharedLightData& light, ActiveLight& record, float fade)
{
    SetupCommonFields(light, record);
    record.isOnScreen = onScreen;
    record.hasSecondEye = stereo;
    if (rects != nullptr)
    {
        record.screenRects[0] = rects[0];
        record.screenRects[1] = stereo ? rects[1] : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    else
        ZeroRects(record);
    record.fade = fade;
    record.boundingSphere = sphere;
    record.position = light.GetWorldPosition();
    record.range = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
    record.isOffScreen = !onScreen;

    // Depths along the view and the box around the volume.
    const float depth = Dot(sphere.center - parameters.position, parameters.forward);
    const float r = sphere.radius;
    // Depth along the view of the closest point the light may reach; it decides the shadow test
    // further down.
    float nearest;
    if (light.m_Type == kLightSpot)
    {
        Vector3f points[5];
        GetSpotLightPyramid(light.m_LocalToWorld, light.m_Range, light.m_SpotCotangent, points);
        MinMaxAABB box;
        float minimum = std::numeric_limits<float>::infinity();
        float maximum = -std::numeric_limits<float>::infinity();
        for (const Vector3f& point : points)
        {
            const float d = Dot(point - parameters.position, parameters.forward);
            minimum = std::min(minimum, d);
            maximum = std::max(maximum, d);
            box.Encapsulate(point);
        }
        record.intersectsNear = parameters.nearClip * kNearClipTolerance >= minimum;
        record.intersectsFar = parameters.farClip * kFarClipTolerance <= maximum;
        // The cone lies within both the pyramid and the sphere, so the larger lower bound is the
        // tighter one. A 90-degree spot of range 10 with its apex at depth 20, aimed along the
        // view, gives max(20, 20 - 14.14) = 20.
        nearest = std::max(minimum, depth - r);
        if (parameters.farClip < nearest)
        {
            // The record stays in the list and is still counted by the caller; only this flag and
            // the empty rectangles show that it draws nothing.
            record.isOnScreen = false;
            ZeroRects(record);
        }
        record.bounds = AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
    }
    else
    {
        record.bounds = AABB(sphere.center, Vector3f(r, r, r));
        // A point light of range 10 at depth 12 reaches down to 12 - 12.7 = -0.7 here, so it
        // counts as crossing the near plane although its sphere starts at depth 2.
        record.intersectsNear = parameters.nearClip * kNearClipTolerance >= depth - kLightVolumeClipFactor * r;
        record.intersectsFar = parameters.farClip * kFarClipTolerance <= depth + kLightVolumeClipFactor * r;
        nearest = depth - r;
    }

    // Shadows only for lights that may reach within the shadow distance.
    record.castsShadows = nearest < parameters.shadowDistance && parameters.shadowDistance > parameters.nearClip;
    // The cheap sphere test goes first, with squared lengths to avoid a root, and spheres that
    // just touch still pass. The finer test on the bounds runs only when they do and cull data is
    // present.
    if (record.castsShadows && parameters.hasShadowCullingSphere)
    {
        const Sphere& shadowSphere = parameters.shadowCullingSphere;
        const float reach = sphere.radius + shadowSphere.radius;
        if (SqrMagnitude(sphere.center - shadowSphere.center) > reach * reach)
            record.castsShadows = false;
        else if (parameters.shadowCullData != nullptr)
            record.castsShadows = IsInShadowRange(*parameters.shadowCullData, record.bounds);
    }

    // A light baked for everything but its shadows has nothing to draw without them.
    if (record.lightmapBakeType == 1 && !record.castsShadows)
    {
        record.isOnScreen = false;
        ZeroRects(record);
    }
}

void FillTextureBindingInfo(TextureBindingInfo& out, const Texture* texture, bool useDataSize)
{
    if (texture == nullptr)
    {
        // Only the ID is written for a missing texture; the other fields keep what the caller had
        // in them.
        out.textureID = 0;
        return;
    }
    out.textureID = texture->GetTextureID();
    out.dimension = texture->GetDimension();
    out.renderTextureValue = 0;
    const Vector2f texel = texture->GetTexelSize();
    out.texelSizeX = texel.x;
    out.texelSizeY = texel.y;
    out.width = useDataSize ? texture->GetDataWidth() : texture->GetGLWidth();
    out.height = useDataSize ? texture->GetDataHeight() : texture->GetGLHeight();
    // Linear decoding needs both the linear colour space and a texture that is flagged for
    // conversion.
    const bool linear = GetActiveColorSpace() == kLinearColorSpace && texture->GetActiveTextureColorSpace() != 0;
    const Vector4f decode = GetEncodedTextureDecodeParams(texture->GetUsageMode(), linear);
    out.hdrDecode[0] = decode.x;
    out.hdrDecode[1] = decode.y;
    out.hdrDecode[2] = decode.z;
    out.hdrDecode[3] = decode.w;
}

void FillLightRenderData(const SharedLightData& light, LightRenderData& out)
{
    out.lightType = light.m_Type;
    const Vector3f position = light.GetWorldPosition();
    const Vector3f forward = light.GetForward();
    // A range so small that the attenuation would not be finite reaches nothing, as a range of 0 does.
    const float squaredRange = light.m_Range * light.m_Range;
    // Range 10 gives 25 / 100 = 0.25. The comparison is made on the squared range before dividing,
    // so the division cannot overflow to infinity.
    const float attenuation =
        squaredRange > kAttenuationAtUnitRange / std::numeric_limits<float>::max() ? kAttenuationAtUnitRange / squaredRange : 0.0f;
    switch (light.m_Type)
    {
        case kLightSpot:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.direction = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.spotAngle = light.m_SpotAngle;
            out.attenuation = attenuation;
            break;
        case kLightDirectional:
            // w tells the two uses of position apart: 0 means it holds a direction, 1 a point. For
            // directional and point lights the direction field is a fixed filler and a spot angle
            // of -1 means there is no cone.
            out.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
            out.direction = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            out.spotAngle = -1.0f;
            out.attenuation = 0.0f;
            break;
        case kLightPoint:
            out.position = Vector4f(position.x, position.y, position.z, 1.0f);
            out.direction = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
            out.spotAngle = -1.0f;
            out.attenuation = attenuation;
            break;
        // Position, direction, spot angle and attenuation keep the caller's values for an area
        // light; type, colour and range are still set.
        case kLightArea:
            break;
        default:
            ErrorStringObject("Unsupported light type", light.m_OwnerInstanceID);
            break;
    }
    Vector4f color(light.m_Intensity * light.m_Color.r, light.m_Intensity * light.m_Color.g,
                   light.m_Intensity * light.m_Color.b, light.m_Intensity * light.m_Color.a);
    // Intensity is already multiplied in, so it goes through the curve together with the colour.
    // Alpha is left unconverted.
    if (GetActiveColorSpace() == kLinearColorSpace)
    {
        color.x = GammaToLinearSpace(color.x);
        color.y = GammaToLinearSpace(color.y);
        color.z = GammaToLinearSpace(color.z);
    }
    out.color = color;
    out.range = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
}

// --- Extra lights ---

LightCullingCallbacks& GetLightCullingCallbacks()
{
    // One registry for the whole process, so a callback registered here runs for every camera that
    // is culled.
    return s_LightCullingCallbacks;
}

void InvokeLightCullingCallbacks(const CameraCullingParameters& parameters, void* cullResults, ActiveLights& lights,
                                 uint64_t* onScreenCount, int lightType)
{
    // The argument types are spelled out so that the parameters and the light list are passed as
    // references, letting callbacks append to the caller's own list.
    s_LightCullingCallbacks.Invoke<const CameraCullingParameters&, void*, ActiveLights&, uint64_t*, int>(
        parameters, cullResults, lights, onScreenCount, lightType);
}

/*
 * Gives chosen particles a light each, modelled on a template light. New particles are first
 * flagged as lit or unlit; each update then turns every flagged particle into a light node whose
 * pose, colour, intensity and range come from the particle and the template, and culling later
 * adds the visible nodes to a camera's active lights. The template's shared data must be prepared
 * before the update that reads it, and is held by a counted reference in the runtime state until
 * released. Nodes move between an active and a free list, so they are reused from update to update
 * and released only when the module destroys them.
 */
#include "Runtime/Particles/Modules/LightsModule.h"

#include "Runtime/Particles/ParticleStorage.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/Modules/ColorBySpeedModule.h"
#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/Modules/SizeBySpeedModule.h"
#include "Runtime/Particles/Modules/SizeModule.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/Modules/ModuleKernelSupport.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// The fixed random streams of a particle's range and intensity factors.
constexpr uint32_t kRangeRandomConstant = 0xAAA0982Au;
constexpr uint32_t kIntensityRandomConstant = 0x5B5B290Au;
// Below this the particle's velocity gives no direction.
constexpr float kMinimumDirectionLength = 0.00001f;
// Keeps the range factor above zero when the emitter is scaled to 0 on some axis.
constexpr float kMinimumRangeScale = 0.00001f;
} // namespace

LightsModule::LightsModule()
{
    ResetToDefaults();
}

// Both lists hold references on their nodes, which have to be given back before the lists go away.
LightsModule::~LightsModule()
{
    DestroyLights();
}

void LightsModule::ResetToDefaults()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    useParticleColor = sizeAffectsRange = alphaAffectsIntensity = true;
    SetCurveScalar(rangeCurve, 1.0f);
    SetCurveScalar(intensityCurve, 1.0f);
    maxLights = kDefaultMaxLights;
    ratioAccumulator = 0.0f;
    lastLightInstanceID = 0;
    // The nodes are kept for reuse rather than released; only DestroyLights gives them up.
    activeLights.MoveAllTo(freeLights);
}

void LightsModule::ValidateProperties()
{
    ratio = ClampOrLow(ratio, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&rangeCurve, &intensityCurve})
    {
        // Written as a negated comparison so that NaN also becomes 0.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        curve->UpdatePolynomialCache();
    }
    maxLights = std::max(maxLights, 0);
}

template <class TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(ratio, "ratio");
    transfer.Transfer(light, "light");
    transfer.Transfer(randomDistribution, "randomDistribution");
    transfer.Transfer(useParticleColor, "color");
    transfer.Transfer(sizeAffectsRange, "range");
    transfer.Transfer(alphaAffectsIntensity, "intensity");
    TransferAlign(transfer);
    transfer.Transfer(rangeCurve, "rangeCurve");
    transfer.Transfer(intensityCurve, "intensityCurve");
    transfer.Transfer(maxLights, "maxLights");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(LightsModule)

const ModulePropertyName LightsModulePropertyBindings::kNames[kPropertyCount] = {
    {"LightsModule.ratio", kTypeFloat},
    {"LightsModule.randomDistribution", kTypeBool},
    {"LightsModule.useParticleColor", kTypeBool},
    {"LightsModule.sizeAffectsRange", kTypeBool},
    {"LightsModule.alphaAffectsIntensity", kTypeBool},
    {"LightsModule.rangeCurve.scalar", kTypeFloat},
    {"LightsModule.intensityCurve.scalar", kTypeFloat},
};

// The list must keep the order of kNames, as the index is shared: 0 is ratio in both, 5 is
// rangeCurve.
ModulePropertyField LightsModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    LightsModule& m = system.GetLightsModule();
    return FieldAt(index, {m.ratio, m.randomDistribution, m.useParticleColor, m.sizeAffectsRange, m.alphaAffectsIntensity, m.rangeCurve, m.intensityCurve});
}

// Decides for the particles from `first` to the end. Random mode draws for each of them; the
// regular mode counts only the first `newCount` and leaves the rest unlit.
void LightsModule::PickLitParticles(ParticleStorage& particles, int first, int newCount)
{
    if (!particles.hasLightFlags)
        return;
    const int count = particles.Count();
    for (int i = first; i < count; ++i)
    {
        bool lit = false;
        // The test against 0 matters because a draw of exactly 0 would pass 0 <= 0. It also skips
        // the draw, so a ratio of 0 does not advance the generator.
        if (randomDistribution)
            lit = ratio != 0.0f && random.GetFloat() <= ratio;
        else if (i - first < newCount)
        {
            // Spreads lights evenly: with a ratio of 0.25 the sum runs 0.25, 0.5, 0.75, 1.0, so
            // the fourth particle is lit and the sum returns to 0. The remainder carries over to
            // the next call, so small batches add up correctly.
            ratioAccumulator += ratio;
            lit = ratioAccumulator >= 1.0f;
            if (lit)
                ratioAccumulator -= 1.0f;
        }
        // Written for unlit particles too, so a flag left in the slot does not linger.
        particles.lightFlags.Set(i, lit);
    }
}

void LightsModule::PrepareTemplate(ParticleSystemRuntimeState& state)
{
    Light* templateLight = light;
    if (templateLight == nullptr)
        return;
    // A preparation without its release would otherwise leak the reference it replaces.
    ReleaseTemplate(state);
    SharedLightData& data = templateLight->GetSharedLightData();
    // The reference is taken before the pointer is stored, and keeps the data alive until
    // ReleaseTemplate drops it.
    data.Retain();
    state.templateLightData = &data;
    // A different template light retires the active nodes at once, so lights modelled on the old
    // one are not shown until the next update.
    if (templateLight->GetInstanceID() != lastLightInstanceID)
    {
        activeLights.MoveAllTo(freeLights);
        lastLightInstanceID = templateLight->GetInstanceID();
    }
}

namespace
{
// A directed light's rotation at a particle: looking along the particle's motion, (1, 0, 0) at rest,
// turned by m.
Quaternionf ParticleLightRotation(const Matrix4x4f& m, const ParticleRecord& particle)
{
    Quaternionf rotation = Quaternionf::identity;
    Vector3f d = particle.velocity + particle.moduleVelocity;
    const float length = Magnitude(d);
    // The length test avoids dividing by almost zero for a particle at rest.
    d = length > kMinimumDirectionLength ? d / length : Vector3f(1.0f, 0.0f, 0.0f);
    const Vector3f direction = m.MultiplyVector3(d);
    // The second call uses another up axis for directions the first one rejects: motion straight
    // along y is parallel to the first axis but not to the second.
    if (!QuaternionFromLookDirection(direction, Vector3f(0.0f, 1.0f, 0.0f), rotation))
        QuaternionFromLookDirection(direction, Vector3f(1.0f, 0.0f, 0.0f), rotation);
    return rotation;
}

// The curve at one particle; its random value is drawn only for the modes that read it, and a
// constant is its scalar.
float EvaluateForParticle(const MinMaxCurve& curve, float t, uint32_t seed, uint32_t stream)
{
    if (curve.EvaluationMode() == kMinMaxCurveConstant)
        return curve.scalar;
    return curve.Evaluate(t, curve.UsesRandomValue() ? ParticleRandomValue(seed, stream) : 0.0f);
}
} // namespace

void LightsModule::UpdateLights(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                                ParticleSystem& system)
{
    // Comes before the early return, so a system without template data or light flags ends with no
    // active lights.
    activeLights.MoveAllTo(freeLights);
    const SharedLightData* source = state.templateLightData;
    if (source == nullptr || !particles.hasLightFlags)
        return;
    // World-space particles already have world positions; the others are brought there by the
    // emitter's matrix.
    const Matrix4x4f m = settings.moveWithTransform == kParticleSpaceWorld ? Matrix4x4f::identity : state.emitterMatrix;
    bool meshMode = false;
    // The render mode only affects how three separate sizes are combined, so the renderer is not
    // looked up for uniform sizes.
    if (particles.size3D)
    {
        GameObject* gameObject = system.GetGameObjectPtr();
        const ParticleSystemRenderer* renderer = gameObject != nullptr ? gameObject->GetComponent<ParticleSystemRenderer>() : nullptr;
        meshMode = renderer != nullptr && renderer->GetRenderMode() == kParticleGeometryMeshInstances;
    }
    const Vector3f& scale = state.particleScale;
    // Reduces three axis scales to one factor, their geometric mean: (2, 4, 1) gives the cube root
    // of 8, which is 2. The absolute value makes a mirrored axis count like a plain one.
    const float rangeScale = std::max(kMinimumRangeScale, std::cbrt(std::fabs(scale.x * scale.y * scale.z)));
    const float baseRange = source->m_Type == kLightArea ? source->m_AreaRange : source->m_Range;
    const ColorModule& colorModule = system.GetColorModule();
    const ColorBySpeedModule& colorBySpeedModule = system.GetColorBySpeedModule();
    const SizeModule& sizeModule = system.GetSizeModule();
    const SizeBySpeedModule& sizeBySpeedModule = system.GetSizeBySpeedModule();

    const int count = particles.Count();
    for (int i = 0; i < count; ++i)
    {
        if (!particles.lightFlags.Get(i))
            continue;
        // Takes a spare node first and creates one only when none is left, so the number of nodes
        // follows the highest count of lit particles so far.
        ParticleLightNode* node = freeLights.PopBack();
        if (node == nullptr)
            node = ParticleLightNode::Create(*source);
        activeLights.PushBack(*node);

        ParticleRecord particle;
        ParticleSystem::GetParticlesAsRecords(particles, &particle, 1, i);
        const Vector3f p = m.MultiplyPoint3(particle.position);
        // A rigid pose: its inverse is the transposed rotation and the turned-back translation.
        if (source->m_Type == kLightPoint)
        {
            // A point light shines alike in all directions, so it needs no rotation and its
            // inverse is just the negated position.
            node->m_LocalToWorld.SetTranslate(p);
            node->m_WorldToLocal.SetTranslate(-p);
        }
        else
        {
            const Quaternionf rotation = ParticleLightRotation(m, particle);
            // The scale stays 1 so that the inverse below holds; the emitter's scale reaches the
            // light through rangeScale instead.
            node->m_LocalToWorld.SetTRS(p, rotation, Vector3f(1.0f, 1.0f, 1.0f));
            node->m_WorldToLocal.SetTRInverse(p, rotation);
        }

        const float t = NormalizedAge(particle);
        // Range and intensity use the particle's own seed with different streams, so the two
        // factors vary independently yet stay the same for a particle from update to update.
        const float r = EvaluateForParticle(rangeCurve, t, particle.randomSeed, kRangeRandomConstant);
        const float k = EvaluateForParticle(intensityCurve, t, particle.randomSeed, kIntensityRandomConstant);

        ColorRGBA32 color = particle.color;
        // Needed for either option, because the alpha that dims the light comes from the same
        // colour. The by-speed module works on the result of the lifetime module.
        if (useParticleColor || alphaAffectsIntensity)
        {
            if (colorModule.enabled)
                colorModule.ApplyToParticle(particle, color);
            if (colorBySpeedModule.enabled)
                colorBySpeedModule.ApplyToParticle(particle, color);
        }
        node->m_Color = useParticleColor ? ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f) : source->m_Color;
        // With a factor of 2, a template intensity of 1.5 and an alpha of 51, this is 2 * 1.5 *
        // 0.2 = 0.6.
        node->m_Intensity = k * source->m_Intensity * (alphaAffectsIntensity ? color.a / 255.0f : 1.0f);

        float range = baseRange;
        if (sizeAffectsRange)
        {
            float size[3] = {particle.size.x, particle.size.y, particle.size.z};
            if (sizeModule.enabled)
                sizeModule.ApplyToSingleSize(particle, particles.size3D, size);
            if (sizeBySpeedModule.enabled)
                sizeBySpeedModule.ApplyToSingleSize(particle.velocity, particle.moduleVelocity, particle.randomSeed, particles.size3D, size);
            float s = size[0];
            if (particles.size3D)
            {
                // Sizes are averaged geometrically: a flat particle of 4 by 9 counts as 6, and a
                // mesh of 2 by 4 by 1 as the cube root of 8, or 2. Uniform sizes use the first
                // entry alone.
                s = size[0] * size[1];
                s = meshMode ? std::cbrt(s * size[2]) : std::sqrt(s);
            }
            range = s * range;
        }
        node->m_Range = rangeScale * r * range;

        // Copied on every update, since a reused node may still carry the values of an earlier
        // template.
        node->m_Type = source->m_Type;
        node->m_CullingMask = source->m_CullingMask;
        node->m_SpotAngle = source->m_SpotAngle;
        node->m_Shadows = source->m_Shadows;
        node->m_Cookie = source->m_Cookie;
        node->m_DrawHalo = source->m_DrawHalo;
    }
}

void LightsModule::ReleaseTemplate(ParticleSystemRuntimeState& state)
{
    // The pointer is cleared as it is taken, so a second call does nothing and PrepareTemplate can
    // call this unconditionally.
    if (SharedLightData* data = std::exchange(state.templateLightData, nullptr))
        data->Release();
}

// Meant to be called once per light type: the nodes copy their type from the template, so one test
// of the template decides for all of them.
void LightsModule::AddVisibleLights(const CameraCullingParameters& parameters, void* /*cullResults*/, ActiveLights& lights,
                                    uint64_t* onScreenCount, int lightType)
{
    const Light* templateLight = light;
    if (templateLight == nullptr || templateLight->GetLightType() != lightType || maxLights <= 0)
        return;
    if (!IsValidRealtimeLight(templateLight->GetSharedLightData(), parameters.cullingMask))
        return;
    int added = 0;
    for (ParticleLightNode* node = activeLights.First(); node != nullptr && added < maxLights; node = activeLights.Next(*node))
    {
        // UpdateLights has rewritten the pose and range, so the derived values are refreshed
        // before the bounding sphere and screen rectangles are taken from the node.
        node->Precalc();
        const Sphere sphere = LocalLightBoundingSphere(*node);
        float fade = 1.0f;
        if (CullLocalLight(parameters, sphere, fade) != 1)
            continue;
        Rectf rects[2];
        uint8_t mask = 0;
        CalculateLightScreenRects(parameters, *node, rects, mask);
        const size_t index = AddActiveLight(lights);
        // The record takes its own reference on the node.
        SetupActiveLocalLight(parameters, sphere, rects, parameters.stereo, true, *node, lights[index], 1.0f);
        if (onScreenCount != nullptr)
            ++*onScreenCount;
        // Only visible lights use up the limit: with maxLights 2 and the first and third nodes
        // culled, the second and fourth are added and the loop stops.
        ++added;
    }
}

void LightsModule::DestroyLights()
{
    // Drops just the lists' own references; a node still held by an active light record lives
    // until that record lets go.
    for (ParticleLightList* list : {&activeLights, &freeLights})
    {
        while (ParticleLightNode* node = list->PopBack())
            node->Release();
    }
}

/*
 * Mirrors the GL state the device has set, so that repeated state is recognised and barriers are
 * issued just for writes not yet covered. Engine state descriptions pass through the Intern
 * methods, which return one lasting object per distinct description. InitialState has to run
 * before Reset, because Reset makes the depth object interned there current. GPU writes carry
 * sequence numbers, and the barrier methods compare these with the last barrier of the kind asked
 * for.
 */
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

DeviceStateGLES* gDeviceStateGLES = nullptr;

namespace
{
template <class Set, class T>
const T* Intern(Set& set, const T& candidate)
{
    // When an equal key exists, insert changes nothing and returns the older element, so a
    // duplicate candidate is dropped. Set nodes do not move on later inserts, which lets the
    // address be handed out.
    return &*set.insert(candidate).first;
}
} // namespace

const DeviceBlendStateGLES* DeviceStateGLES::InternBlend(const GfxBlendState& state)
{
    DeviceBlendStateGLES candidate{};
    candidate.sourceState = state;
    // The key is compared with memcmp, so a stray value in reserved would make two equal blend
    // states look different.
    for (RenderTargetBlendState& target : candidate.sourceState.renderTargets)
        target.reserved = 0;
    // Looking up first spares the conversion for a known state; just the key part of candidate is
    // filled at this point.
    const auto it = blendStates.find(candidate);
    if (it != blendStates.end())
        return &*it;
    GfxBlendStateGLES converted{};
    ConvertBlendState(candidate.sourceState, converted);
    std::memcpy(candidate.targets, converted.targets, sizeof(candidate.targets));
    candidate.blendingEnabled = converted.blendingEnabled;
    return Intern(blendStates, candidate);
}

const DeviceDepthStateGLES* DeviceStateGLES::InternDepth(const GfxDepthState& state)
{
    DeviceDepthStateGLES candidate{};
    candidate.sourceState = state;
    // kFuncDisabled takes the GL function of kFuncAlways, yet the two remain separate objects
    // because the key keeps the original depthFunc.
    candidate.glFunc = static_cast<uint16_t>(GetGLCompareFunction(state.depthFunc == kFuncDisabled ? int{kFuncAlways} : int{state.depthFunc}));
    return Intern(depthStates, candidate);
}

const DeviceDepthStateGLES* DeviceStateGLES::InternDepth(uint16_t packed)
{
    // For example, 0x0301 unpacks to depthWrite 1 and depthFunc 3.
    GfxDepthState state;
    state.depthWrite = static_cast<uint8_t>(packed & 0xFF);
    state.depthFunc = static_cast<uint8_t>(packed >> 8);
    return InternDepth(state);
}

const DeviceStencilStateGLES* DeviceStateGLES::InternStencil(const GfxStencilState& state)
{
    DeviceStencilStateGLES candidate{};
    candidate.sourceState = state;
    candidate.sourceState.reserved = 0;
    const auto it = stencilStates.find(candidate);
    if (it != stencilStates.end())
        return &*it;
    ConvertStencilState(candidate.sourceState, candidate.gl);
    return Intern(stencilStates, candidate);
}

const DeviceRasterStateGLES* DeviceStateGLES::InternRaster(const GfxRasterState& state)
{
    DeviceRasterStateGLES candidate{};
    candidate.sourceState = state;
    return Intern(rasterStates, candidate);
}

void DeviceStateGLES::InitialState()
{
    noDepthWrite = InternDepth(GfxDepthState{0, kFuncDisabled});
    GfxBlendState noColor;
    for (RenderTargetBlendState& target : noColor.renderTargets)
        target.writeMask = 0;
    noColorWrite = InternBlend(noColor);
    for (uint32_t& sampler : samplers)
        sampler = 0;
    maxRandomWriteIndex = -1;
    for (int i = 0; i < kMaxRandomWriteTargets; ++i)
        randomWriteTextures[i] = randomWriteBuffers[i] = 0;
    for (uint64_t& barrier : lastBarrier)
        barrier = 0;
    // Starts at 1 while the lastBarrier entries are 0, so a write numbered 1 counts as uncovered
    // and write 0 never asks for a barrier.
    sequence = 1;
    comingWrite = 0;
    pendingBarriers = 0;
    barrierMask = kBarrierMaskDraw;
}

void DeviceStateGLES::Reset(ContextRegistryGLES* registry)
{
    for (TextureUnitStateGLES& unit : textureUnits)
        unit = TextureUnitStateGLES{};
    unitsInUse = 0;
    reserved = 0;
    activeUnit = -1;
    currentProgram = nullptr;
    currentParams = nullptr;
    stencilRef = -1;
    objectFrontFaceInverted = 0;
    sRGBWriteRequested = 0;
    sRGBWriteApplied = -1;
    targetIsLinear = -1;
    if (api != nullptr)
        api->ResetState(registry);
    // What ResetState put GL into: depth test GL_ALWAYS without writes, no blending, every colour channel
    // written, stencil off, back faces culled, no polygon offset, no scissor.
    currentDepth = noDepthWrite;
    currentBlend = InternBlend(GfxBlendState{});
    currentStencil = InternStencil(GfxStencilState{});
    currentRaster = InternRaster(GfxRasterState{kCullBack, 0, 0.0f});
    scissorEnabled = 0;
}

void BindTextureUnitGLES(GLESApiLayer& api, DeviceStateGLES* state, uint32_t name, int dimension, int unit,
                         int samplerKind)
{
    if (unit < 0 || unit >= DeviceStateGLES::kTextureUnits)
        return;
    if (state == nullptr)
    {
        api.BindTextureOnUnit(unit, name, dimension);
        return;
    }
    if (unit != state->activeUnit)
        state->activeUnit = unit;
    // BindTexture below takes no unit and acts on the active one, so the unit has to be selected
    // first.
    api.ActiveTexture(unit);
    TextureUnitStateGLES& entry = state->textureUnits[unit];

    // 2. Sampler objects override the texture's own parameters; kinds from 4 on use none.
    if (static_cast<uint32_t>(samplerKind) != entry.samplerKind && GetGraphicsCaps().hasComputeShaders)
    {
        uint32_t sampler = 0;
        if (samplerKind >= 0 && samplerKind < 4)
        {
            uint32_t& made = state->samplers[samplerKind];
            if (made == 0)
                made = CreateSamplerGLES(api, (samplerKind & 1) != 0 ? 1 : 0, samplerKind < 2 ? 1 : 0, 0);
            sampler = made;
        }
        api.BindSampler(unit, sampler);
        entry.samplerKind = static_cast<uint32_t>(samplerKind);
    }

    // A unit at or past unitsInUse is bound without comparing names. After a reset, a bind on unit
    // 5 raises the count to 6; units 0 to 4 still hold the unset name, so their first bind goes
    // through as well.
    if (static_cast<uint32_t>(unit) >= state->unitsInUse)
        state->unitsInUse = static_cast<uint32_t>(unit) + 1;
    else if (entry.name == name)
        return;

    api.BindTexture(name, dimension);
    entry.name = name;
    entry.dimension = static_cast<uint32_t>(dimension);
}

// --- memory barriers ---

void DeviceStateGLES::BarrierNow(int kind, uint64_t write)
{
    if (lastBarrier[kind] >= write)
        return;
    const uint32_t bit = GetGLMemoryBarrier(kind);
    TAVIX_GL_CHECK(api->glMemoryBarrier(bit));
    lastBarrier[kind] = sequence++;
    pendingBarriers &= ~bit;
}

void DeviceStateGLES::RequestBarrier(int kind, uint64_t write)
{
    if (lastBarrier[kind] < write)
        pendingBarriers |= GetGLMemoryBarrier(kind);
}

void DeviceStateGLES::IssuePendingBarriers()
{
    if (pendingBarriers == 0)
    {
        // Even without a barrier the counter must reach the announced write, or the next barrier
        // would get a lower number and the write would still look uncovered.
        if (comingWrite > sequence)
            sequence = comingWrite;
        return;
    }
    const uint32_t bits = pendingBarriers & barrierMask;
    if (bits != 0)
    {
        TAVIX_GL_CHECK(api->glMemoryBarrier(bits));
        // The barrier is numbered before the increment, so the write of the coming draw stays
        // uncovered: with sequence 5 and an announced write 6, lastBarrier becomes 5 and a later
        // read of write 6 asks for a new barrier.
        for (int kind = 0; kind < kBarrierKinds; ++kind)
        {
            if ((bits & GetGLMemoryBarrier(kind)) != 0)
                lastBarrier[kind] = sequence;
        }
        pendingBarriers &= ~bits;
    }
    ++sequence;
    barrierMask = kBarrierMaskDraw;
}

/*
 * Applies a render pass to the graphics device and manages the programs its state holds. ApplyPass
 * has SelectSubPrograms choose one variant per stage, hands over the chosen programs with their
 * property values, then sets blend, depth, raster and stencil state. A rejected variant's keywords
 * are recorded in the programs and gathered in unsupportedKeywords, the matching variants are
 * removed and the choice is repeated. If that fails, the error shader's programs are used and the
 * shader is queued for repair. The list unsupportedKeywords is guarded by unsupportedLock.
 */
#include "Runtime/Materials/ShadeFormPass.h"

#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Hash/MurmurHash.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Textures/RenderTargetGlue.h"

namespace ShadeForm
{
namespace
{
// Rounds of marking rejected variants before the error shader's programs are used.
constexpr int kMaxVariantRetries = 10;
// Keyword indices 5-7 (the shadow keywords) in the first byte of a set.
constexpr uint64_t kShadowKeywordMask = 0xE0;
constexpr int kMaxStencilReference = 255;

void ClearOutput(SubProgram* out[kPassStageCount])
{
    if (out != nullptr)
    {
        for (int stage = 0; stage < kPassStageCount; ++stage)
            out[stage] = nullptr;
    }
}

// The first variant of each stage of the error shader's active sub-shader's first pass; false when
// there is no error shader to draw with.
bool SelectErrorPrograms(SubProgram* out[kPassStageCount])
{
    ClearOutput(out);
    const ParsedShader* form = Shader::GetErrorRuntimeForm();
    const SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    if (active == nullptr || active->GetPassCount() == 0)
        return false;
    const Pass* pass = active->GetPass(0);
    for (int stage = 0; stage < kPassStageCount; ++stage)
    {
        Program* program = pass->m_State.programs[stage];
        if (program == nullptr || program->GetVariantCount() == 0)
            continue;
        // Variant 0 is taken whatever its keywords. Its GPU program is built here because
        // GetSubProgram, which normally does so, is bypassed.
        out[stage] = program->GetVariant(0);
        out[stage]->CreateGpuProgram();
    }
    return true;
}
} // namespace

// --- ShaderState: programs -----------------------------------------------------------------------

ShaderState::~ShaderState()
{
    for (Program*& program : programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

// A null program or a stage out of range changes nothing. A program without variants sets broken
// and leaves the slot as it was.
void ShaderState::SetStageProgram(int stage, Program* program)
{
    if (program == nullptr || stage < 0 || stage >= kPassStageCount)
        return;
    if (!program->HasVariants() || program->GetVariantCount() == 0)
    {
        broken = true;
        return;
    }
    CollectUnsupportedKeywords(*program);
    // Retain comes before Release: if the same program is set again and this slot holds its last
    // reference, the reverse order would destroy it.
    program->Retain();
    if (programs[stage] != nullptr)
        programs[stage]->Release();
    programs[stage] = program;
    // One variant with a shadow keyword is enough. Index 6, for instance, is bit 0x40 of words[0],
    // which the mask 0xE0 keeps.
    bool shadow = false;
    for (size_t i = 0; i < program->GetVariantCount() && !shadow; ++i)
        shadow = (program->GetVariant(i)->GetKeywords().words[0] & kShadowKeywordMask) != 0;
    program->SetUsesShadowKeywords(shadow);
}

// The program's own lock is taken inside unsupportedLock, so code that needs both must take them
// in this order.
void ShaderState::CollectUnsupportedKeywords(const Program& program)
{
    SpinWriteLockScope lock(unsupportedLock);
    program.CopyUnsupportedKeywords(unsupportedKeywords);
}

// Requested keyword sets are recorded too, and no variant need have exactly those. A filled list
// is therefore not enough: a variant with one of the sets must still exist.
bool ShaderState::HasUnsupportedVariants() const
{
    SpinReadLockScope lock(unsupportedLock);
    if (unsupportedKeywords.empty())
        return false;
    for (const Program* program : programs)
    {
        if (program != nullptr && program->HasVariantIn(unsupportedKeywords))
            return true;
    }
    return false;
}

void ShaderState::RemoveUnsupportedVariants()
{
    if (!HasUnsupportedVariants())
        return;
    // A copy is used so that unsupportedLock is not held while the programs lock themselves and
    // destroy variants.
    std::vector<ShaderKeywordSet> list;
    {
        SpinReadLockScope lock(unsupportedLock);
        list = unsupportedKeywords;
    }
    for (Program* program : programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariantsIn(list);
        if (program->GetVariantCount() == 0)
            broken = true;
    }
}

// 1-2. Each stage's variant; a rejected variant marks the keywords unsupported everywhere and the
//      stages are chosen again (at most 10 rounds).
// 3. After a retry the unsupported variants are removed (not while jobified) and the stages chosen
//    again.
// 4-5. A failure, a broken state, or a GLSL fragment program without a vertex one falls back.
// 6. Fall-back: the error shader's programs, the shader queued for repair.
bool ShaderState::SelectSubPrograms(const Shader* shader, SubProgram* out[kPassStageCount], const ShaderPassContext& context)
{
    const ShaderKeywordSet keys = context.keywords;
    ShaderKeywordSet rejected;
    int retries = 0;
    bool retried = false;
    bool failed = false;
    bool fallBack = false;
    for (;;)
    {
        for (int stage = 0; stage < kPassStageCount; ++stage)
        {
            if (programs[stage] == nullptr)
            {
                out[stage] = nullptr;
                continue;
            }
            int status = kSubProgramUsable;
            out[stage] = programs[stage]->GetSubProgram(keys, &rejected, status);
            if (status != kSubProgramRejected)
                continue;
            // The sets go to every stage's program, so that new searches pass over variants with
            // these keywords. The match caches are left alone and may still return an earlier
            // choice until the variants are removed.
            for (Program* program : programs)
            {
                if (program != nullptr)
                {
                    program->AddUnsupportedKeywords(keys);
                    program->AddUnsupportedKeywords(rejected);
                }
            }
            ClearOutput(out);
            retried = true;
            // The loop's ++stage turns -1 into 0, so the round restarts with the first stage. The
            // tenth rejection sets failed instead; the remaining stages are still visited, but the
            // call ends in the fall-back.
            if (++retries < kMaxVariantRetries)
                stage = -1;
            else
                failed = true;
        }
        if (!retried)
            break;
        for (const Program* program : programs)
        {
            if (program != nullptr)
                CollectUnsupportedKeywords(*program);
        }
        if (!HasUnsupportedVariants())
            break;
        // Removal destroys variants that rendering jobs may be using, so here the marks alone must
        // do. The choice in out stands unless failed or broken is set.
        if (context.jobifiedRendering != 0)
        {
            WarningString("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram can not be removed.");
            break;
        }
        // This also empties the match caches, and out may point to variants destroyed here, so the
        // stages must be chosen again before out is used.
        RemoveUnsupportedVariants();
        failed = failed || broken;
        if (retries >= kMaxVariantRetries)
        {
            fallBack = true;
            break;
        }
    }
    if (retried && (failed || broken))
        fallBack = true;
    const SubProgram* vertex = out[kPassStageVertex];
    const SubProgram* fragment = out[kPassStageFragment];
    // fallBack is tested first because after the tenth rejection fragment may point to a variant
    // that was just removed.
    if (!fallBack && vertex == nullptr && fragment != nullptr && fragment->GetGpuProgram() != nullptr &&
        fragment->GetGpuProgram()->GetKind() == kGpuProgramKindGLSL)
        fallBack = true;
    if (!fallBack)
        return true;
    // From here the result tells whether the error shader has a pass to draw with, not whether the
    // requested shader works.
    const bool drawable = SelectErrorPrograms(out);
    if (retried)
        Shader::QueueForSubShaderReselect(shader);
    else
        Shader::QueueForErrorForm(shader);
    return drawable;
}

// --- Pass --------------------------------------------------------------------------------------

Pass* Pass::Create(int kind)
{
    return TAVIX_NEW(Pass, MemoryLabel::Shader, kind);
}

Pass::~Pass() = default;

// The count is a plain integer, so Retain and Release need one thread or outside synchronisation.
// Deleting the pass destroys m_State, which releases its programs.
void Pass::Release()
{
    if (--m_RefCount == 0)
        TAVIX_DELETE(this, MemoryLabel::Shader);
}

// The range is tested before the cast because converting a float that does not fit in an int is
// undefined. 7.9 gives 7, 300 gives 255 and -2 gives 0.
int StencilReferenceValue(const FloatValue& value, const ShaderPropertySheet& material, const ShaderPropertySheet& context)
{
    const float reference = value.Evaluate(material, context);
    if (!(reference > 0.0f)) // NaN and negatives
        return 0;
    if (reference >= static_cast<float>(kMaxStencilReference))
        return kMaxStencilReference;
    return static_cast<int>(reference);
}

namespace
{
GrabPassHandlers s_GrabPassHandlers;
}

void SetGrabPassHandlers(const GrabPassHandlers& handlers) { s_GrabPassHandlers = handlers; }

// With a device present, the call is counted before the pass is examined, so null and grab passes
// count too. Each early return fills out, if given, with nulls.
const int32_t* Pass::ApplyPass(Pass* pass, int32_t stateKey, const ShaderPropertySheet& materialProperties,
                               ShaderPassContext& context, const Shader* shader, int, const void* grabTextures,
                               SubProgram* out[kPassStageCount])
{
    if (!IsGfxDevicePresent())
    {
        ClearOutput(out);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();
    device.CountSetPassCall();
    // A grab pass copies the target into its texture and draws nothing; other kinds set nothing.
    if (pass != nullptr && pass->m_Kind == kPassGrab)
    {
        const int32_t nameId = pass->m_GrabTextureName.index;
        if (grabTextures != nullptr && s_GrabPassHandlers.applyPrepared != nullptr)
            s_GrabPassHandlers.applyPrepared(nameId, context, grabTextures);
        else if (grabTextures == nullptr && s_GrabPassHandlers.apply != nullptr)
            s_GrabPassHandlers.apply(nameId, context);
        ClearOutput(out);
        return nullptr;
    }
    if (pass == nullptr || pass->m_Kind != kPassNormal)
    {
        ClearOutput(out);
        return nullptr;
    }
    ShaderState& state = pass->m_State;
    // SelectSubPrograms writes to its array without a null test, so it gets a local one; out is
    // optional and receives a copy.
    SubProgram* chosen[kPassStageCount] = {};
    if (!state.SelectSubPrograms(shader, chosen, context))
    {
        ClearOutput(out);
        return nullptr;
    }
    if (out != nullptr)
        std::memcpy(out, chosen, sizeof(chosen));

    if (device.IsThreadable())
    {
        dynamic_array<uint8_t> values(MemoryLabel::TempAlloc);
        GpuProgram* gpuPrograms[kPassStageCount] = {};
        const GpuProgramParamLayout* layouts[kPassStageCount] = {};
        const uint8_t* buffers[kPassStageCount] = {};
        PrepareStageParameters(values, gpuPrograms, layouts, buffers, chosen, materialProperties, context.properties);
        static_cast<GfxThreadableDevice&>(device).SetShadersOnRenderThread(gpuPrograms, layouts, buffers);
    }
    else
    {
        device.SetShadersMainThread(chosen, &materialProperties, &context.properties);
    }

    DeviceStateRecord evaluated;
    const DeviceStateRecord* states = nullptr;
    // Stored records serve only if the state does not read global properties; otherwise, or if
    // none are stored, one is evaluated into a local. An unknown stateKey takes record 0, which
    // exists because the empty case is handled here.
    if (state.readsGlobalProperties || state.deviceStates.empty())
    {
        state.CreateDeviceStates(device, materialProperties, context.properties, evaluated);
        states = &evaluated;
    }
    else
    {
        states = state.FindDeviceStates(stateKey);
        if (states == nullptr)
            states = &state.deviceStates[0];
    }
    device.SetBlendState(states->blend);
    device.SetDepthState(states->depth);
    device.SetRasterState(states->raster);
    const int reference = StencilReferenceValue(state.stencilRef, materialProperties, context.properties);
    if (context.setsStencilState != 0)
        device.SetStencilState(states->stencil, reference);
    else
        device.SetStencilRefOrBits(reference);
    // The pointer leads into the variant, so it is valid only while the program keeps that
    // variant.
    return chosen[kPassStageVertex] != nullptr ? &chosen[kPassStageVertex]->m_ChannelInfo : nullptr;
}

uint32_t Pass::ComputePropertyValuesHash(Pass* pass, const ShaderKeywordSet& keys, const ShaderPropertySheet& materialProperties,
                                         const ShaderPassContext& context)
{
    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    // The address, widened to 8 bytes, sets passes with equal values apart. With the four keyword
    // words the prefix is 40 bytes.
    const uintptr_t address = reinterpret_cast<uintptr_t>(pass);
    const uint64_t address64 = address;
    buffer.assign(reinterpret_cast<const uint8_t*>(&address64), reinterpret_cast<const uint8_t*>(&address64) + 8);
    for (uint64_t word : keys.words)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&word);
        for (int i = 0; i < 8; ++i)
            buffer.push_back(bytes[i]);
    }
    for (Program* program : pass->m_State.programs)
    {
        if (program == nullptr)
            continue;
        int status = kSubProgramUsable;
        // With null for rejectedKeys, a rejected variant's own keywords are not recorded by this
        // call. status is ignored: such a variant is still returned and its values are hashed.
        if (SubProgram* sub = program->GetSubProgram(keys, nullptr, status))
            sub->WriteValues(materialProperties, context.properties, buffer);
    }
    return MurmurHash2A(buffer.data(), static_cast<int>(buffer.size()), kShaderPropertySheetMurmurSeed);
}
} // namespace ShadeForm

/*
 * Decodes recorded parameter streams into the bytes of the draw's constant buffer block and binds
 * that block per draw. SetShadersOnRenderThread first collects the slots of the graphics stages,
 * closes the layout, and then parses the streams into it. ApplyShaderProperties sends a stream
 * built from a property sheet through the same parser. BeforeDrawCall comes last: it fills in
 * matrices and the frag-coord pair, binds the slots and moves the block on. The steps share
 * m_Programs and m_Layouts, both indexed by stage, and a stage lacking either gets no parameter
 * values.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Math/FloatToHalfTruncated.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

// Shader parameters on the Metal device: every value lives in a constant buffer, whose slot in the
// draw's block of the ring is written from the parameter streams, completed with the built-in
// matrices just before the draw and copied forward after it.

namespace
{
// Stage 0 is compute, so loops starting here leave its program and layout untouched.
constexpr int kFirstGraphicsStage = 1;
constexpr int kStageCount = ConstantBufferRing::kStageCount;
constexpr uint32_t kWordBytes = 4;
// std140: array elements of scalars and vectors lie 16 bytes apart, matrices 64.
constexpr uint32_t kArrayElementStride = 16;
constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kMatrixFloats = 16;

// Value types of a layout entry as the ring stores them.
enum MetalValueType : int32_t
{
    kMetalValueFloat = 0,
    kMetalValueBool = 2,
    kMetalValueHalf = 3,
    kMetalValueShort = 4,
};

// Copies through memcpy, so the word itself needs no alignment, and moves the caller's position
// past it. No length is carried along: the caller must know from the stream's format that another
// word follows.
uint32_t ReadWord(const uint8_t*& position)
{
    uint32_t word = 0;
    std::memcpy(&word, position, kWordBytes);
    position += kWordBytes;
    return word;
}

// One float stored as the value type wants it.
void StoreValue(uint8_t* destination, int32_t type, float value)
{
    switch (type)
    {
    case kMetalValueFloat: std::memcpy(destination, &value, 4); break;
    // Compares instead of casting, so 0.25 is stored as 1 where a cast to an integer would give 0.
    case kMetalValueBool: *destination = value != 0.0f ? 1 : 0; break;
    case kMetalValueHalf:
    {
        const uint16_t half = FloatToHalfTruncated(value);
        std::memcpy(destination, &half, 2);
        break;
    }
    case kMetalValueShort:
    {
        const int16_t truncated = static_cast<int16_t>(value);
        std::memcpy(destination, &truncated, 2);
        break;
    }
    default:
    {
        // Type numbers without a case above, 1 among them, become a 32-bit integer cut toward
        // zero: -2.7 is stored as -2.
        const int32_t truncated = static_cast<int32_t>(value);
        std::memcpy(destination, &truncated, 4);
        break;
    }
    }
}

// Has to agree with the byte counts StoreValue writes, because WriteValueList spaces components
// and checks bounds with it: three halves take 6 bytes, three floats 12.
uint32_t StoredValueBytes(int32_t type)
{
    return type == kMetalValueBool ? 1u : type == kMetalValueHalf || type == kMetalValueShort ? 2u : 4u;
}

// Writes one value list into a constant buffer's slot (null: parses only). Returns the position after
// the list, or null for a record that does not belong to the parameters.
const uint8_t* WriteValueList(const dynamic_array<ValueParameter>& params, const uint8_t* position, uint8_t* slot, int32_t slotSize)
{
    for (;;)
    {
        // The low 16 bits name the parameter and the high 16 bits count the elements that follow:
        // 0x00030002 announces three elements for parameter 2.
        const uint32_t header = ReadWord(position);
        const uint32_t index = header & 0xFFFFu;
        // ReadWord has already passed the end word, so the returned position is the start of
        // whatever follows this list.
        if (index == kParamListEnd)
            return position;
        // Without a parameter there is no element size, so the start of the next record can't be
        // found and the rest of the stream is unreadable.
        if (index >= params.size())
            return nullptr;
        const ValueParameter& p = params[index];
        const uint32_t streamCount = header >> 16;
        const float* values = reinterpret_cast<const float*>(position);
        // Advances by the count in the stream, not the clamped one below: if five elements arrive
        // for a parameter of three, the next header still lies after the fifth.
        position += static_cast<size_t>(p.StreamElementSize()) * streamCount;
        if (slot == nullptr)
            continue;
        const uint32_t count = std::min(streamCount, p.Count());
        const uint32_t valueBytes = StoredValueBytes(p.dataType);
        // Stored width and source spacing are separate: an element writes floatsPerElement values,
        // while the next one is read streamFloats further on.
        const uint32_t floatsPerElement = p.IsMatrix() ? kMatrixFloats : p.columnCount == 1 ? 1u : p.columnCount;
        const uint32_t streamFloats = p.StreamElementSize() / 4;
        // A float3 array at offset 32 puts its elements at 32 and 48, although each fills just 12
        // bytes. With a single element the stride is multiplied by zero and has no effect.
        const uint32_t elementStride = p.IsMatrix() ? kMatrixBytes : count > 1 ? kArrayElementStride : floatsPerElement * valueBytes;
        for (uint32_t e = 0; e < count; ++e)
        {
            // Summed in 64 bits so that a large offset can't wrap around and pass the test. In a
            // 64-byte slot, float4 elements from offset 16 land at 16, 32 and 48; a fourth would
            // end at 80 and is dropped. The break leaves this record alone, as position already
            // points at the next one.
            const int64_t at = static_cast<int64_t>(p.index) + static_cast<int64_t>(e) * elementStride;
            if (p.index < 0 || at + static_cast<int64_t>(floatsPerElement) * valueBytes > slotSize)
                break; // never past the slot, whatever the stored offset says
            for (uint32_t f = 0; f < floatsPerElement; ++f)
                StoreValue(slot + at + f * valueBytes, p.dataType, values[e * streamFloats + f]);
        }
    }
}

// Packs name and size into one word, the form in which a BuiltinMatrixSlot refers to its buffer:
// name 5 with 64 bytes gives 0x00400005. Both are cut to 16 bits, and BeforeDrawCall relies on the
// two sides packing alike.
uint32_t ConstantBufferRef(const ConstantBufferParameter& cb)
{
    return (static_cast<uint32_t>(cb.nameID) & 0xFFFFu) | ((static_cast<uint32_t>(cb.size) & 0xFFFFu) << 16);
}
} // namespace

// --- Programs ---

GpuProgram* GfxDeviceMetal::CreateGpuProgram(int programType, const core::string& source, CreateGpuProgramOutput& output)
{
    // For the Metal types the string is a byte container, handed over with its size so that zero
    // bytes inside don't end it early.
    if (programType == kGpuProgramTypeMetalVertex || programType == kGpuProgramTypeMetalFragment)
        return CreateGpuProgramMetal(*m_Device, programType, reinterpret_cast<const uint8_t*>(source.data()), source.size());
    return CreateGpuProgramOfType(GetRenderer(), programType, source, output);
}

void GfxDeviceMetal::SetShaderProgramName(GpuProgram* program, const char* name)
{
    // The kind has to be tested before the cast, since CreateGpuProgram can also return programs
    // of other types.
    if (program != nullptr && name != nullptr && program->GetKind() == kGpuProgramKindMetal)
        static_cast<GpuProgramMetal*>(program)->SetName(name);
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // Drops the pointers before the delete, for stage 0 too. The layout must go along with the
    // program because BeforeDrawCall looks at m_Layouts alone when it decides whether a stage has
    // buffers to fill.
    for (int stage = 0; stage < kStageCount; ++stage)
    {
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Layouts[stage] = nullptr;
        }
    }
    TAVIX_DELETE(program, MemoryLabel::GfxDevice);
}

bool GfxDeviceMetal::IsShaderActive(int stage)
{
    return stage >= 0 && stage < kStageCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(ShadeForm::SubProgram* subProgram)
{
    if (subProgram != nullptr)
        DeleteShadeFormSubProgram(subProgram);
}

// Installs a program pair without layouts. With these null, BeforeDrawCall and
// ApplyShaderProperties pass over both stages, so whoever calls this has to bind the programs'
// constants itself.
void GfxDeviceMetal::SetMetalPrograms(const GpuProgramMetal* vertex, const GpuProgramMetal* fragment)
{
    m_Programs[kMetalStageVertex] = vertex;
    m_Programs[kMetalStageFragment] = fragment;
    m_Layouts[kMetalStageVertex] = m_Layouts[kMetalStageFragment] = nullptr;
}

// --- Parameters ---

void GfxDeviceMetal::AddConstantBufferSlots(int stage, const GpuProgramParamLayout& layout)
{
    // Belongs between BeginConstantLayout and FinishConstantLayout. A buffer that is refused is
    // reported, and the remaining ones are still added.
    for (const ConstantBufferParameter& cb : layout.m_ConstantBuffers)
    {
        if (!m_ConstantBuffers.AddConstantBufferSlot(stage, cb.size, cb.bindIndex))
            ConsolePrintf("Metal: Constant buffer of %d bytes does not fit a %d-byte constant buffer block, not written\n", cb.size,
                          ConstantBufferRing::kBufferSize);
    }
}

uint8_t* GfxDeviceMetal::ConstantBufferSlot(int stage, const ConstantBufferParameter& cb)
{
    // The address is the sum of block start and slot offset: 1024 and 256 give byte 1280 of the
    // ring. It holds for the block current at this moment, so callers ask again instead of keeping
    // it across a new layout or CopyBlockForward.
    uint8_t* contents = m_ConstantBuffers.Contents();
    if (contents == nullptr || cb.bindIndex < 0 || cb.bindIndex >= ConstantBufferRing::kBindIndexCount)
        return nullptr;
    const int32_t offset = m_ConstantBuffers.SlotOffset(stage, cb.bindIndex);
    return offset == ConstantBufferRing::kNoSlot ? nullptr : contents + m_ConstantBuffers.BlockStart() + offset;
}

void GfxDeviceMetal::SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParamLayout* const* layouts,
                                              const uint8_t* const* parameterBuffers)
{
    EnsureRenderPass();
    m_ConstantBuffers.BeginConstantLayout();
    for (int stage = kFirstGraphicsStage; stage < kStageCount; ++stage)
    {
        GpuProgram* program = programs != nullptr ? programs[stage] : nullptr;
        // A program of another kind counts as none here: its stage adds no slots and its stream is
        // not parsed.
        m_Programs[stage] = program != nullptr && program->GetKind() == kGpuProgramKindMetal ? static_cast<GpuProgramMetal*>(program) : nullptr;
        m_Layouts[stage] = layouts != nullptr ? layouts[stage] : nullptr;
        if (m_Programs[stage] != nullptr && m_Layouts[stage] != nullptr)
            AddConstantBufferSlots(stage, *m_Layouts[stage]);
    }
    m_ConstantBuffers.FinishConstantLayout(MetalFrameNumber.load(), MetalCompletedFrameNumber.load());
    // Values need a second loop: during the first, later stages have not yet added their buffers
    // and the layout is still open.
    for (int stage = kFirstGraphicsStage; stage < kStageCount; ++stage)
    {
        const uint8_t* stream = parameterBuffers != nullptr ? parameterBuffers[stage] : nullptr;
        if (m_Programs[stage] != nullptr && m_Layouts[stage] != nullptr && stream != nullptr)
            ApplyProgramParameters(stage, *m_Layouts[stage], stream);
    }
}

// The stream has a fixed order: loose values, one list per constant buffer in layout order,
// textures, then buffer pairs up to kParamBlockEnd. Each part begins where the one before it
// ended, so even lists without a destination must be parsed.
void GfxDeviceMetal::ApplyProgramParameters(int stage, const GpuProgramParamLayout& layout, const uint8_t* stream)
{
    // Values outside a constant buffer have no destination on this device.
    const uint8_t* position = WriteValueList(layout.m_ValueParams, stream, nullptr, 0);
    for (const ConstantBufferParameter& cb : layout.m_ConstantBuffers)
    {
        if (position == nullptr)
            return;
        // The limit is cb.size, so parameter offsets count from the start of this buffer, not of
        // the block. A null slot still yields the position of the next list.
        position = WriteValueList(cb.params, position, ConstantBufferSlot(stage, cb), cb.size);
    }
    if (position == nullptr)
        return;
    position = ApplyTextureParamsFromBuffer(position, *this, stage);
    // Buffer records: the layout's buffer parameter, then the compute buffer bound at its index.
    for (uint32_t parameter = ReadWord(position); parameter != kParamBlockEnd; parameter = ReadWord(position))
    {
        // Read before the parameter is tested, so a pair with an unknown parameter is skipped
        // whole and the loop stays aligned to pairs.
        const ComputeBufferID buffer = ReadWord(position);
        if (parameter < layout.m_BufferParams.size())
            BindComputeBufferToStage(buffer, layout.m_BufferParams[parameter].index, stage);
    }
}

void GfxDeviceMetal::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    bool any = false;
    for (int stage = kFirstGraphicsStage; stage < kStageCount; ++stage)
        any = any || (m_Programs[stage] != nullptr && m_Layouts[stage] != nullptr);
    // Leaves before EnsureRenderPass, so properties applied with no usable program have no effect
    // on the pass.
    if (!any)
        return;
    EnsureRenderPass();
    dynamic_array<uint8_t> stream(MemoryLabel::TempAlloc);
    for (int stage = kFirstGraphicsStage; stage < kStageCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Layouts[stage] == nullptr)
            continue;
        // One array serves the stages in turn. It is emptied because ApplyProgramParameters parses
        // from the first byte and has to find this stage's records there.
        stream.clear();
        m_Layouts[stage]->WriteValuesFromSheet(properties, stream);
        ApplyProgramParameters(stage, *m_Layouts[stage], stream.data());
    }
}

// --- The draw's block ---

void GfxDeviceMetal::BindConstantBuffer(int stage, MTLRenderCommandEncoder* encoder, int bindIndex)
{
    const int32_t offset = m_ConstantBuffers.SlotOffset(stage, bindIndex);
    if (offset == ConstantBufferRing::kNoSlot || m_ConstantBuffers.CurrentBuffer() == nullptr)
        return;
    // Stages other than vertex and fragment map to 0, the compute stage of BindStageBuffer. The
    // offset below is the same sum ConstantBufferSlot uses, so the GPU reads where the values were
    // written.
    const int bindStage = stage == kMetalStageVertex || stage == kMetalStageFragment ? stage : 0;
    BindStageBuffer(bindStage, encoder, m_ConstantBuffers.CurrentBuffer(),
                    static_cast<uint64_t>(m_ConstantBuffers.BlockStart()) + static_cast<uint64_t>(offset), bindIndex);
}

// Into a render texture the engine turns the projection over, which stores the image as GLES does and
// leaves the layer's rows matching GLES's; into an upright target they count from the other end.
void GfxDeviceMetal::WriteFragCoordFlip(uint8_t* slot) const
{
    const RenderSurfaceBase* surface = m_CurrentSetup.colorCount > 0 && m_CurrentSetup.color[0] != nullptr ? m_CurrentSetup.color[0]
                                                                                                           : m_CurrentSetup.depth;
    // Height of the mip level being rendered, at least 1: 1024 at level 3 gives 128. A negative
    // level counts as 0.
    const int height = surface != nullptr ? std::max(surface->height >> std::max(m_CurrentSetup.mipLevel, 0), 1) : 0;
    const bool turnedOver = GetInvertProjectionMatrix();
    // Taken as offset and factor for a row, (720, -1) turns 10.5 into 709.5, while (0, 1) leaves
    // it unchanged. The pair fills 8 bytes, which the caller's size test has to cover.
    const float flip[2] = {turnedOver ? 0.0f : static_cast<float>(height), turnedOver ? 1.0f : -1.0f};
    std::memcpy(slot, flip, sizeof(flip));
}

void GfxDeviceMetal::BeforeDrawCall()
{
    const Matrix4x4f& modelView = GetWorldViewMatrix(); // recomputed and cleaned when world or view changed
    EnsureRenderPass();
    MTLRenderCommandEncoder* encoder = m_Commands.renderEncoder.get();
    // Matrices are computed on first use and kept for this draw, so one wanted by both stages is
    // worked out once and an unused one costs nothing.
    bool computed[kBuiltinMatrixSlotCount] = {};
    Matrix4x4f builtins[kBuiltinMatrixSlotCount];
    auto builtin = [&](int i) -> const Matrix4x4f& {
        if (!computed[i])
        {
            computed[i] = true;
            Matrix4x4f& value = builtins[i];
            // The case numbers are positions in the layout's m_BuiltinMatrices and must stay in
            // step with it.
            switch (i)
            {
            case 0: value = GetBuiltinMatrix(kBuiltinMatrixProjection) * modelView; break;
            case 1: value = modelView; break;
            case 2: value = m_WorldMatrix; break;
            case 3: Matrix4x4f::InvertAffine(m_WorldMatrix, value); break;
            // Copied before transposing, because Transpose works in place and modelView refers to
            // the device's own matrix.
            case 4: value = modelView; value.Transpose(); break;
            // The inverse transpose keeps normals perpendicular under uneven scaling: a scale of 2
            // along x becomes 0.5.
            default: InvertMatrixGaussJordan(modelView, value); value.Transpose(); break;
            }
        }
        return builtins[i];
    };
    // The name is resolved at the first draw and kept, which leaves an integer comparison per
    // buffer.
    static const int32_t fragCoordBlock = [] {
        FastPropertyName name;
        name.Init(kMetalFragCoordBlockName);
        return name.index;
    }();
    for (int stage = kFirstGraphicsStage; stage < kStageCount; ++stage)
    {
        const GpuProgramParamLayout* layout = m_Layouts[stage];
        if (layout == nullptr)
            continue;
        for (const ConstantBufferParameter& cb : layout->m_ConstantBuffers)
        {
            if (cb.bindIndex < 0)
                continue;
            if (uint8_t* slot = ConstantBufferSlot(stage, cb); slot != nullptr)
            {
                if (cb.nameID == fragCoordBlock && cb.size >= kMetalFragCoordBlockSize)
                    WriteFragCoordFlip(slot);
                for (int i = 0; i < kBuiltinMatrixSlotCount; ++i)
                {
                    const BuiltinMatrixSlot& matrix = layout->m_BuiltinMatrices[i];
                    // A negative index marks a matrix the program doesn't use. The 64 bytes must
                    // also fit: in a 128-byte buffer offset 64 ends exactly at the limit and is
                    // written, offset 80 would end at 144 and is skipped.
                    if (matrix.index < 0 || matrix.constantBufferRef != ConstantBufferRef(cb) ||
                        matrix.index + static_cast<int64_t>(kMatrixBytes) > cb.size)
                        continue;
                    std::memcpy(slot + matrix.index, builtin(i).GetPtr(), kMatrixBytes);
                }
            }
            // Bound again for each draw, since the block start is part of the offset and moves
            // between draws.
            BindConstantBuffer(stage, encoder, cb.bindIndex);
        }
    }
    // Must follow the writes and binds above. The coming draw stays bound to the block just
    // filled, while later parameter changes go to the copy, which already holds the current
    // values.
    m_ConstantBuffers.CopyBlockForward(MetalFrameNumber.load(), MetalCompletedFrameNumber.load());
}

/*
 * Shader data is flattened on the calling thread into m_StageScratch and then sent through the
 * command writer, so the worker never reads a live property sheet. SetShadersMainThread lets the
 * stage preparer build one block per stage, records which stages are active, and either hands the
 * blocks to the device or writes them behind the command. While a display list is recorded, the
 * patch positions of those blocks are moved to their place in the recording. Program creation is
 * the one call that blocks until it has a result.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"

// The client's programs, their stage parameters, property sheets and constant buffers.

void GfxDeviceClient::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    // Without the hooks a sheet cannot be serialized, so the device gets it directly while
    // back-end access is held for the scope.
    const ThreadedSheetHooks* sheets = GetThreadedSheetHooks();
    if (sheets == nullptr)
    {
        if (m_Device == nullptr)
            return;
        ScopedGfxBackEndAccess access(*this);
        m_Device->ApplyShaderProperties(properties);
        return;
    }
    // An empty sheet writes no command at all.
    if (sheets->propertyCount(properties) == 0)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->ApplyShaderProperties(properties));
    CmdApplyShaderProperties c;
    c.size = sheets->serializedSize(properties);
    m_StageScratch.resize_uninitialized(static_cast<size_t>(c.size));
    sheets->writeSerialized(properties, m_StageScratch.data());
    // The pointer is taken after the resize, which may move the buffer. SetShadersMainThread
    // reuses the same scratch, so the pointer holds only until the next use.
    c.bytes = m_StageScratch.data();
    Write<kGfxCmdApplyShaderProperties>(c);
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const core::string& source, CreateGpuProgramOutput& output)
{
    if (m_Device == nullptr)
        return nullptr;
    // Ownership by the calling thread decides here, not m_Serializing, since this may be called
    // from a thread other than the client's. DestroyGpuProgram makes the same choice.
    if (!m_Threaded || GetRealGfxDeviceOwnerCheck() || m_Worker == nullptr || !m_Worker->HasThread())
        return m_Device->CreateGpuProgram(programType, source, output);
    GpuProgramRequest* request = TAVIX_NEW(GpuProgramRequest, MemoryLabel::TempJobAlloc);
    GpuProgram* result = nullptr;
    request->kind = programType;
    request->source = source;
    // The request points at the caller's output and at a local variable, which is sound only
    // because this method does not return before the request is done.
    request->output = &output;
    request->result = &result;
    // The request is queued before the command or the flag, so whoever acts on either finds it
    // waiting.
    m_Worker->PushProgramRequest(request);
    // The main stream has one writer. The client thread writes CreateGpuProgram for itself; another
    // thread only raises a flag, and the client thread writes it on its behalf at its next published
    // command.
    if (pthread_equal(m_ClientThread, GetCurrentThreadID()) != 0)
    {
        CmdNone command;
        // This uses the main writer even during a recording, because a recorded command would not
        // run while this thread waits. Without the publish the wait below might not end.
        m_Writer.Command<kGfxCmdCreateGpuProgram>(command);
        m_Writer.Publish();
    }
    else
    {
        // The caller now sleeps until the client thread publishes its next command, so the client
        // thread must not be waiting for this thread.
        m_ProgramRequestPending.store(true, std::memory_order_release);
    }
    request->done.Wait();
    TAVIX_DELETE(request, MemoryLabel::TempJobAlloc);
    return result;
}

void GfxDeviceClient::SetShadersMainThread(const ShadeForm::SubProgram* const* programs, const ShaderPropertySheet* properties,
                                           const void* extra)
{
    if (m_Device == nullptr || s_StagePreparer == nullptr)
        return;
    const bool recording = m_RecordingDepth > 0;
    GpuProgram* stagePrograms[6] = {};
    const GpuProgramParamLayout* layouts[6] = {};
    const uint8_t* blocks[6] = {};
    // Both buffers are emptied together, because the patch offsets refer to positions in this
    // scratch data.
    m_StageScratch.clear();
    m_StagePatches.Clear();
    s_StagePreparer(m_StageScratch, stagePrograms, layouts, blocks, const_cast<ShadeForm::SubProgram* const*>(programs), *properties,
                    *static_cast<const ShaderPropertySheet*>(extra), recording ? &m_StagePatches : nullptr);
    // A recording keeps its own stage flags, so the live ones stay as they were until something is
    // really set. IsShaderActive chooses between them in the same way.
    uint8_t* stageActive = recording ? m_Recording.stageActive : m_StageActive;
    MarkActiveStages(stagePrograms, stageActive);
    if (recording)
    {
        m_Recording.shaderStagesRecorded = true;
        // A defaulted texture could not follow later calls: the list is played once and dropped.
        if (m_StagePatches.unpatchableTextures > 0)
            m_Recording.notRecordable = true;
    }
    if (!m_Serializing)
    {
        // The cast holds only for a threadable device, which takes the prepared blocks. Any other
        // device gets the original arguments and prepares its own.
        if (m_Device->IsThreadable())
            static_cast<GfxThreadableDevice*>(m_Device)->SetShadersOnRenderThread(stagePrograms, layouts, blocks);
        else
            m_Device->SetShadersMainThread(programs, properties, extra);
        return;
    }
    CmdSetShaders c;
    for (int stage = 0; stage < 6; ++stage)
    {
        c.record.programs[stage] = stagePrograms[stage];
        c.record.layouts[stage] = layouts[stage];
    }
    Write<kGfxCmdSetShadersMainThread>(c);
    // Each present stage's block follows: its size, then its bytes.
    GfxCommandWriter& writer = CurrentWriter();
    for (int stage = 0; stage < 6; ++stage)
    {
        // No size is written for an absent stage; the reader can tell from the null program in the
        // record that nothing follows for it.
        if (stagePrograms[stage] == nullptr)
            continue;
        const size_t begin = static_cast<size_t>(blocks[stage] - m_StageScratch.data());
        size_t end = m_StageScratch.size();
        // A block ends where the next present one begins, or at the end of the scratch data, so
        // blocks must lie in stage order. With 96 bytes and blocks at 0 and 64, the sizes are 64
        // and 32.
        for (int next = stage + 1; next < 6; ++next)
        {
            if (blocks[next] != nullptr)
            {
                end = static_cast<size_t>(blocks[next] - m_StageScratch.data());
                break;
            }
        }
        const uint32_t size = static_cast<uint32_t>(end - begin);
        writer.U32(size);
        // The offset is taken after the size and before the bytes, so it is the position of the
        // block's first byte.
        if (recording)
            AddStagePatches(begin, end, writer.Offset());
        const void* block = blocks[stage];
        writer.Bytes(block, size);
    }
}

void GfxDeviceClient::MarkActiveStages(GpuProgram* const programs[6], uint8_t stageActive[6])
{
    // Cleared first, so stages of the previous program set do not stay active.
    std::memset(stageActive, 0, 6);
    for (int stage = 0; stage < 6; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        // One program of both stages (GLSL) marks the vertex and fragment stages, any other its own.
        if (programs[stage]->GetKind() == kGpuProgramKindGLSL)
            stageActive[kGpuProgramStageVertex] = stageActive[kGpuProgramStageFragment] = 1;
        else
            stageActive[stage] = 1;
    }
}

void GfxDeviceClient::AddStagePatches(size_t begin, size_t end, uint64_t recordedAt)
{
    // The writer noted offsets in the scratch buffer; the block lands at recordedAt in the recording.
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        for (DisplayListPatch patch : m_StagePatches.lists[kind])
        {
            // The range is half open: a patch exactly at the end belongs to the next block.
            if (patch.offset < begin || patch.offset >= end)
                continue;
            // For a block that starts at 64 and is recorded at 1000, a patch at 72 becomes 1008.
            // The loop variable is a copy, so the scratch list stays unchanged for the other
            // stages.
            patch.offset = patch.offset - begin + recordedAt;
            m_Recording.patches.Add(static_cast<DisplayListPatchKind>(kind), patch);
        }
    }
}

bool GfxDeviceClient::IsShaderActive(int stage)
{
    const uint8_t* stageActive = m_RecordingDepth > 0 ? m_Recording.stageActive : m_StageActive;
    // A stage outside 0 to 5 is reported as inactive instead of being read.
    return stage >= 0 && stage < 6 && stageActive[stage] != 0;
}

void GfxDeviceClient::DestroySubProgram(ShadeForm::SubProgram* subProgram)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DestroySubProgram(subProgram));
    Write<kGfxCmdDestroySubProgram>({subProgram});
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (m_Device == nullptr)
        return;
    // On the threaded path the destruction is queued behind the commands already written, which
    // may still use the program.
    if (!m_Threaded || GetRealGfxDeviceOwnerCheck())
    {
        m_Device->DestroyGpuProgram(program);
        return;
    }
    Write<kGfxCmdDestroyGpuProgram>({program});
}

void GfxDeviceClient::UpdateConstantBuffer(int id, int size, const void* data)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateConstantBuffer(id, size, data));
    CmdUpdateConstantBuffer c;
    c.record.id = id;
    c.record.size = static_cast<uint64_t>(size);
    // The flag lets the reader tell a null pointer from real data, as the size is sent in both
    // cases.
    c.record.hasData = data != nullptr ? 1 : 0;
    c.data = data;
    Write<kGfxCmdUpdateConstantBuffer>(c);
}

void GfxDeviceClient::SetShaderProgramName(GpuProgram* program, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetShaderProgramName(program, name));
    WriteName<kGfxCmdSetShaderProgramName>(program, name);
}

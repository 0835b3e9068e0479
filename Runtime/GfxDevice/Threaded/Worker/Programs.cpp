/*
 * Plays the commands for programs, their parameters, property sheets and constant buffers.
 * Property sheets are applied through the installed hooks, while the other commands go to the
 * device directly or serve requests from other threads. Stage blocks are read from the command
 * reader in the order of the stages.
 */
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"

// The worker's programs, their stage parameters, property sheets and constant buffers.

template <>
void GfxDeviceWorker::Play<kGfxCmdApplyShaderProperties>(CmdApplyShaderProperties& c)
{
    const ThreadedSheetHooks* sheets = GetThreadedSheetHooks();
    // The null test comes first, so the hook is not called through a missing table; missing hooks
    // and unreadable bytes end in the same message.
    if (sheets == nullptr || !sheets->applySerialized(Device(), static_cast<const uint8_t*>(c.bytes), static_cast<size_t>(c.size)))
        ErrorString("GfxDeviceWorker: a shader property sheet in the stream could not be read; it is not applied");
}

// Each present stage's block follows the record: its size, then its bytes in place.
template <>
void GfxDeviceWorker::Play<kGfxCmdSetShadersMainThread>(CmdSetShaders& c)
{
    const uint8_t* blocks[6] = {};
    for (int stage = 0; stage < 6; ++stage)
    {
        // A stage without a program has no size and no bytes in the stream. Its block stays null
        // and the reader does not move.
        if (c.record.programs[stage] == nullptr)
            continue;
        uint32_t size = 0;
        m_Reader.U32(size);
        const void* block = nullptr;
        m_Reader.Bytes(block, size);
        blocks[stage] = static_cast<const uint8_t*>(block);
    }
    // The blocks have been read by now, so a device that is not threadable can skip the call and
    // the reader still stands at the next command.
    if (Device().IsThreadable())
        static_cast<GfxThreadableDevice&>(Device()).SetShadersOnRenderThread(c.record.programs, c.record.layouts, blocks);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDestroySubProgram>(CmdSubProgram& c)
{
    Device().DestroySubProgram(c.subProgram);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDestroyGpuProgram>(CmdGpuProgram& c)
{
    Device().DestroyGpuProgram(c.program);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUpdateConstantBuffer>(CmdUpdateConstantBuffer& c)
{
    // Without data the device still gets the size, with a null pointer.
    Device().UpdateConstantBuffer(c.record.id, static_cast<int>(c.record.size), c.record.hasData ? c.data : nullptr);
    PublishReads();
}

// Programs asked for on other threads, made here for them.
template <>
void GfxDeviceWorker::Play<kGfxCmdCreateGpuProgram>(CmdNone&)
{
    ServeProgramRequests();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetShaderProgramName>(CmdObjectName& c)
{
    Device().SetShaderProgramName(static_cast<GpuProgram*>(c.record.object), static_cast<const char*>(c.name));
}

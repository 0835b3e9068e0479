/*
 * Finds the table row of a command id and sorts ids into those the worker does not handle and
 * those a display list cannot play again.
 */
#include "Runtime/GfxDevice/Threaded/GfxCommandId.h"

#define TAVIX_GFX_COMMAND_ROW(id, name, use, then) {id, #name, #use[0] == 'W', kGfxCommandThen##then},
const GfxCommandInfo kGfxCommandTable[kGfxCommandCount] = {TAVIX_GFX_COMMANDS(TAVIX_GFX_COMMAND_ROW)};
#undef TAVIX_GFX_COMMAND_ROW

#define TAVIX_GFX_COMMAND_ORDER(id, name, use, then) +1
static_assert(0 TAVIX_GFX_COMMANDS(TAVIX_GFX_COMMAND_ORDER) == kGfxCommandCount, "one row per id 10001-10180");
#undef TAVIX_GFX_COMMAND_ORDER

const GfxCommandInfo* GetGfxCommandInfo(uint32_t id)
{
    // Unsigned subtraction wraps for ids below the first, so 10000 gives 4294967295 and the single
    // comparison below rejects both ends.
    const uint32_t index = id - kGfxCommandFirst;
    return index < kGfxCommandCount ? &kGfxCommandTable[index] : nullptr;
}

bool IsReservedGfxCommand(uint32_t id)
{
    const GfxCommandInfo* info = GetGfxCommandInfo(id);
    if (info == nullptr)
        return true;
    // These three ids are not written by the client, yet the worker performs them, so they must
    // not count as reserved.
    const bool performedAnyway = id == kGfxCmdHandleInvalidState || id == kGfxCmdSwitchStream || id == kGfxCmdReturnToMainStream;
    return !info->written && !performedAnyway;
}

bool IsUncacheableGfxCommand(uint32_t id)
{
    return (id >= kGfxCmdUploadTexture2D && id <= kGfxCmdUploadTextureCubeArray) ||
           (id >= kGfxCmdCreateSparseTexture && id <= kGfxCmdCopyTextureRegion) || id == kGfxCmdDestroySubProgram ||
           id == kGfxCmdDestroyGpuProgram || id == kGfxCmdSetComputeBufferData || id == kGfxCmdCreateComputeProgram ||
           (id >= kGfxCmdSetTextureName && id <= kGfxCmdSetShaderProgramName);
}

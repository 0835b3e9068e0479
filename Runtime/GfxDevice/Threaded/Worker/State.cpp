/*
 * Hands render-state commands to the real graphics device, unpacking each payload into the
 * argument types the device expects. State objects take two steps: a create command stores the
 * device's object in the client's record, and set commands read it back from there. A create must
 * therefore be played before any set that names its record. Where PublishReads is called, it
 * follows the device call.
 */
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

// The worker's render state, matrices, viewport and scissor, texture bindings, depth bias and stereo.

template <>
void GfxDeviceWorker::Play<kGfxCmdInvalidateState>(CmdNone&)
{
    Device().InvalidateState();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdClear>(CmdClear& c)
{
    const CmdClear::Record& r = c.record;
    Device().Clear(static_cast<GfxClearFlags>(r.flags), ColorRGBAf(r.color[0], r.color[1], r.color[2], r.color[3]), r.depth, r.stencil);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetUserFrontFaceInverted>(CmdFlag& c)
{
    // Flags arrive as numbers, and any non-zero value counts as true, so 2 enables just as 1 does.
    Device().SetUserFrontFaceInverted(c.enabled != 0);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetForcedCullMode>(CmdCullMode& c)
{
    Device().SetForcedCullMode(c.cullMode);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetProjectionFlipY>(CmdFlag& c)
{
    Device().SetProjectionFlipY(c.enabled != 0);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdBlendBarrier>(CmdNone&)
{
    Device().BlendBarrier();
}

// The client's record gets the back-end's state; later commands name the record.
template <>
void GfxDeviceWorker::Play<kGfxCmdCreateBlendState>(CmdState<ClientBlendState>& c)
{
    // The state is built from the record's own sourceState at play time, so the record must stay
    // alive, with sourceState unchanged, until this has run.
    c.record->real = Device().CreateBlendState(c.record->sourceState);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateDepthState>(CmdState<ClientDepthState>& c)
{
    c.record->real = Device().CreateDepthState(c.record->sourceState);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateStencilState>(CmdState<ClientStencilState>& c)
{
    c.record->real = Device().CreateStencilState(c.record->sourceState);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateRasterState>(CmdState<ClientRasterState>& c)
{
    c.record->real = Device().CreateRasterState(c.record->sourceState);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetBlendState>(CmdState<ClientBlendState>& c)
{
    // The device object is looked up when the command is played, not when it was recorded, so the
    // client can record a set straight after the create without waiting for the result.
    Device().SetBlendState(c.record->real);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetDepthState>(CmdState<ClientDepthState>& c)
{
    Device().SetDepthState(c.record->real);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetStencilState>(CmdSetStencilState& c)
{
    // The reference value travels beside the state object, so one stencil state can be bound with
    // different values.
    Device().SetStencilState(c.record->real, static_cast<int>(c.stencilRef));
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetRasterState>(CmdState<ClientRasterState>& c)
{
    Device().SetRasterState(c.record->real);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetSRGBWrite>(CmdFlag& c)
{
    Device().SetSRGBWrite(c.enabled != 0);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetWorldMatrix>(CmdMatrix& c)
{
    Device().SetWorldMatrix(c.matrix);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetViewMatrix>(CmdMatrix& c)
{
    // On the Metal device, setting the view resets the world matrix, so a world matrix has to be
    // sent after the view it belongs to.
    Device().SetViewMatrix(c.matrix);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetProjectionMatrix>(CmdMatrix& c)
{
    Device().SetProjectionMatrix(c.matrix);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUpdateViewProjectionMatrix>(CmdNone&)
{
    Device().UpdateViewProjectionMatrix();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetObjectFrontFaceInverted>(CmdObjectFrontFace& c)
{
    Device().SetObjectFrontFaceInverted(c.inverted != 0);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetViewport>(CmdRect& c)
{
    Device().SetViewport(c.rect);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetScissorRect>(CmdRect& c)
{
    Device().SetScissorRect(c.rect);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDisableScissor>(CmdNone&)
{
    Device().DisableScissor();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetTextures>(CmdSetTextures& c)
{
    // No copy of the bindings is made here, so BindingCount() entries must stay readable for the
    // whole call.
    Device().SetTextures(static_cast<int>(c.header.stage), static_cast<int>(c.BindingCount()), c.bindings);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetGlobalDepthBias>(CmdDepthBias& c)
{
    Device().SetGlobalDepthBias(c.bias, c.slopeBias);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetWireframe>(CmdFlag& c)
{
    Device().SetWireframe(c.enabled != 0);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetStereoTarget>(CmdStereoEye& c)
{
    Device().SetStereoTarget(c.eye);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetSinglePassStereo>(CmdStereoMode& c)
{
    Device().SetSinglePassStereo(c.mode);
}

/*
 * Most setters store the value on the client first and then forward it or write a command, so the
 * client's copy is current even while the worker lags behind. Blend, depth, stencil and raster
 * states are kept as records, one per distinct description, and the setters pass the record rather
 * than the back-end state. A few setters return early when nothing changes, which saves the
 * command as well. Clears also update the usage marks of the bound surfaces.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include <cstring>
#include <string>

#include "Runtime/Foundation/Memory/MemoryManager.h"

// The client's render state, matrices, viewport and scissor, texture bindings, depth bias and stereo.

namespace
{
std::string DescriptionKey(const void* description, size_t size)
{
    // The explicit length keeps zero bytes inside the key. The comparison covers the raw bytes,
    // padding included, so two descriptions share a record only if all their bytes agree.
    return std::string(static_cast<const char*>(description), size);
}

template <class Record>
Record* NewStateRecord(const void* description, size_t size)
{
    Record* record = TAVIX_NEW(Record, MemoryLabel::GfxThread);
    // The description is copied because the caller's may be gone by the time the worker reads the
    // record. The size must not exceed that of sourceState.
    std::memcpy(&record->sourceState, description, size);
    return record;
}
} // namespace

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    // The client's matrices are reset along with the device state, so both sides start again from
    // the same values.
    ResetMatrices();
    TAVIX_CLIENT_FORWARD_OR(m_Device->InvalidateState());
    Write<kGfxCmdInvalidateState>();
}

void GfxDeviceClient::ResetMatrices()
{
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_BuiltinMatrices[kBuiltinMatrixProjection].SetIdentity();
    m_BuiltinMatrices[kBuiltinMatrixView].SetIdentity();
    m_BuiltinMatrices[kBuiltinMatrixViewProjection].SetIdentity();
    // All three are marked dirty, because whatever was derived from the old matrices no longer
    // matches the identities.
    m_MatrixDirty = kWorldMatrixDirty | kViewMatrixDirty | kProjectionMatrixDirty;
}

void GfxDeviceClient::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil)
{
    if (MeasuringStats())
    {
        // Bit 1 marks the colour targets, and either bit of 6 marks the depth target. Flags of 5
        // therefore mark both, while 4 marks only depth.
        if ((flags & 1) != 0)
            ForEachActiveSurface(kSurfaceUsageCleared, true, false);
        if ((flags & 6) != 0)
            ForEachActiveSurface(kSurfaceUsageCleared, false, true);
    }
    TAVIX_CLIENT_FORWARD_OR(m_Device->Clear(flags, color, depth, stencil));
    Write<kGfxCmdClear>({{static_cast<uint32_t>(flags), {color.r, color.g, color.b, color.a}, depth, stencil}});
}

void GfxDeviceClient::SetProjectionFlipY(bool invert)
{
    // An unchanged value writes nothing. The comparison uses the client's copy, so that copy must
    // change only together with the device's.
    if ((m_InvertProjectionMatrix != 0) == invert)
        return;
    GfxDevice::SetProjectionFlipY(invert);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetProjectionFlipY(invert));
    Write<kGfxCmdSetProjectionFlipY>({invert ? 1u : 0u});
}

void GfxDeviceClient::BlendBarrier()
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->BlendBarrier());
    Write<kGfxCmdBlendBarrier>();
}

// One record per description for the life of the client: the first use writes the create command
// (the worker fills the record), or without a thread asks the back-end at once.
template <GfxCommandId Id, class Desc, class Record, class DeviceState>
const DeviceState* GfxDeviceClient::FindOrCreateState(std::map<std::string, Record*>& map, const Desc& description,
                                                      const DeviceState* (GfxDevice::*create)(const Desc&))
{
    const std::string key = DescriptionKey(&description, sizeof(Desc));
    auto found = map.find(key);
    if (found != map.end())
        return found->second;
    // The record is allocated separately and the map holds only its pointer, so the returned
    // address stays the same as the map grows.
    Record* record = NewStateRecord<Record>(&description, sizeof(Desc));
    map.emplace(key, record);
    if (m_Serializing)
    {
        // The real state is not there yet when the record is returned. Commands that use it come
        // later in the stream, after the one that creates it.
        Write<Id>({record});
    }
    else if (m_Device != nullptr)
    {
        // The member pointer names the base class method, but the call still reaches the override
        // of the actual back-end.
        record->real = (m_Device->*create)(description);
    }
    return record;
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return FindOrCreateState<kGfxCmdCreateBlendState>(m_BlendStates, state, &GfxDevice::CreateBlendState);
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return FindOrCreateState<kGfxCmdCreateDepthState>(m_DepthStates, state, &GfxDevice::CreateDepthState);
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreateState<kGfxCmdCreateStencilState>(m_StencilStates, state, &GfxDevice::CreateStencilState);
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return FindOrCreateState<kGfxCmdCreateRasterState>(m_RasterStates, state, &GfxDevice::CreateRasterState);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    // The state must come from this client's CreateBlendState; a back-end state would be read as
    // the wrong type. The same holds for the other three setters below.
    ClientBlendState* record = const_cast<ClientBlendState*>(static_cast<const ClientBlendState*>(state));
    // On the direct path real is read at this point, so state must not be null and its create
    // command must have run already. The serialized path sends only the record.
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetBlendState(record->real));
    Write<kGfxCmdSetBlendState>({record});
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    ClientRasterState* record = const_cast<ClientRasterState*>(static_cast<const ClientRasterState*>(state));
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRasterState(record->real));
    Write<kGfxCmdSetRasterState>({record});
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    ClientDepthState* record = const_cast<ClientDepthState*>(static_cast<const ClientDepthState*>(state));
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetDepthState(record->real));
    Write<kGfxCmdSetDepthState>({record});
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    ClientStencilState* record = const_cast<ClientStencilState*>(static_cast<const ClientStencilState*>(state));
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetStencilState(record->real, stencilRef));
    // The reference value is not part of the record, so one stencil state serves any number of
    // reference values.
    Write<kGfxCmdSetStencilState>({record, static_cast<uint32_t>(stencilRef)});
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetSRGBWrite(enable));
    Write<kGfxCmdSetSRGBWrite>({enable ? 1u : 0u});
}

void GfxDeviceClient::SetUserFrontFaceInverted(bool inverted)
{
    // Kept on the client, unlike the per-object inversion, which SetObjectFrontFaceInverted only
    // passes on.
    m_UserFrontFaceInverted = inverted ? 1 : 0;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetUserFrontFaceInverted(inverted));
    Write<kGfxCmdSetUserFrontFaceInverted>({inverted ? 1u : 0u});
}

void GfxDeviceClient::SetForcedCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetForcedCullMode(cullMode));
    Write<kGfxCmdSetForcedCullMode>({cullMode});
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetWireframe(wireframe));
    Write<kGfxCmdSetWireframe>({wireframe ? 1u : 0u});
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& world)
{
    // The base class updates the client's own matrices first; the device or the worker then gets
    // the same input and derives its values separately.
    GfxDevice::SetWorldMatrix(world);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetWorldMatrix(world));
    Write<kGfxCmdSetWorldMatrix>({world});
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& view)
{
    GfxDevice::SetViewMatrix(view);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetViewMatrix(view));
    Write<kGfxCmdSetViewMatrix>({view});
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& projection)
{
    GfxDevice::SetProjectionMatrix(projection);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetProjectionMatrix(projection));
    Write<kGfxCmdSetProjectionMatrix>({projection});
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    // The order matters, as projection times view is not view times projection. The product
    // changes only here and in ResetMatrices, so this has to be called after a new view or
    // projection matrix before the combined one is read.
    m_BuiltinMatrices[kBuiltinMatrixViewProjection] = m_BuiltinMatrices[kBuiltinMatrixProjection] * m_BuiltinMatrices[kBuiltinMatrixView];
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateViewProjectionMatrix());
    Write<kGfxCmdUpdateViewProjectionMatrix>();
}

void GfxDeviceClient::SetObjectFrontFaceInverted(bool inverted)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetObjectFrontFaceInverted(inverted));
    Write<kGfxCmdSetObjectFrontFaceInverted>({static_cast<uint8_t>(inverted ? 1 : 0)});
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetViewport(rect));
    Write<kGfxCmdSetViewport>({rect});
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    // Setting a rectangle also turns the scissor on. DisableScissor clears only this mark and
    // leaves the stored rectangle in place.
    m_ScissorState = 1;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetScissorRect(rect));
    Write<kGfxCmdSetScissorRect>({rect});
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DisableScissor());
    Write<kGfxCmdDisableScissor>();
}

void GfxDeviceClient::SetTextures(int stage, int count, const TextureBinding* bindings)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetTextures(stage, count, bindings));
    // The array must hold at least count bindings; the command gets the pointer and the count, not
    // a copy made here.
    Write<kGfxCmdSetTextures>({{static_cast<uint32_t>(stage), count}, bindings});
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    // The base class keeps the values for the client, so they can be known there without asking
    // the device.
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetGlobalDepthBias(bias, slopeBias));
    Write<kGfxCmdSetGlobalDepthBias>({bias, slopeBias});
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    m_StereoEye = eye;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetStereoTarget(eye));
    Write<kGfxCmdSetStereoTarget>({eye});
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    // Setting the current mode again writes no command. The new mode is stored before it is sent,
    // so a second identical call stops here even if the worker has not reached the first.
    if (mode == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetSinglePassStereo(mode));
    Write<kGfxCmdSetSinglePassStereo>({mode});
}

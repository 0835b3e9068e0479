/*
 * Chooses by type number and renderer which GPU programs can be made, and holds the by-products of
 * making one. CreateGpuProgramOfType and IsGpuProgramTypeUnsupported sort the types into the same
 * ranges, so a change to one range must be made in both. The output object creates its layout and
 * channel mask on demand and deletes whatever was not taken.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    TAVIX_DELETE(m_Params, MemoryLabel::GfxDevice);
    TAVIX_DELETE(m_ChannelMask, MemoryLabel::GfxDevice);
}

GpuProgramParamLayout& CreateGpuProgramOutput::CreateParams()
{
    // Repeated calls answer the same layout, so parameters from several steps gather in one place.
    if (m_Params == nullptr)
        m_Params = TAVIX_NEW(GpuProgramParamLayout, MemoryLabel::GfxDevice);
    return *m_Params;
}

uint32_t& CreateGpuProgramOutput::CreateChannelMask()
{
    // The mask starts at 0, and the pointer stays null until somebody asks for it, which tells an
    // absent mask from an empty one.
    if (m_ChannelMask == nullptr)
        m_ChannelMask = TAVIX_NEW(uint32_t, MemoryLabel::GfxDevice, 0u);
    return *m_ChannelMask;
}

GpuProgramParamLayout* CreateGpuProgramOutput::TakeParams()
{
    GpuProgramParamLayout* params = m_Params;
    // Clearing the pointer keeps the destructor from deleting the layout the caller now owns. A
    // later CreateParams starts a new one; without an earlier one the result is null.
    m_Params = nullptr;
    return params;
}

namespace
{
bool IsGLESRenderer(int renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

bool CapsListType(int programType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The second bound keeps the index inside the array even if the count is larger.
    for (int i = 0; i < caps.supportedProgramTypeCount && i < GraphicsCaps::kMaxProgramTypes; ++i)
    {
        if (caps.supportedProgramTypes[i] == programType)
            return true;
    }
    return false;
}
} // namespace

GpuProgram* CreateGpuProgramOfType(int rendererKind, int programType, const core::string& source,
                                   CreateGpuProgramOutput& output)
{
    if (programType == 1 || (programType >= 9 && programType <= 22) || programType == 25)
        return nullptr;
    if (programType >= 2 && programType <= 8)
    {
        // Both tests must pass; failure gives null without a message.
        if (!IsGLESRenderer(rendererKind) || !CapsListType(programType))
            return nullptr;
        return TAVIX_NEW(GlslGpuProgramGLES, MemoryLabel::GfxDevice, programType, source.data(), source.size(), output);
    }
    if (programType == 23 || programType == 24)
        return nullptr; // the Metal program factory belongs to the Metal device
    // Reached by numbers outside the ranges above, such as 0 or 26.
    ErrorString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
                "asset from an old Tavix version.");
    return nullptr;
}

bool IsGpuProgramTypeUnsupported(int programType)
{
    // With no device the null renderer is assumed, and no type is then reported as unsupported.
    const int renderer = IsGfxDevicePresent() ? GetRealGfxDevice().GetRenderer() : kGfxRendererNull;
    if (renderer == kGfxRendererNull)
        return false;
    if (programType == 1 || (programType >= 9 && programType <= 22) || programType == 25)
        return true;
    if (programType >= 2 && programType <= 8)
        return !(IsGLESRenderer(renderer) && CapsListType(programType));
    if (programType == 23 || programType == 24)
        return renderer != kGfxRendererMetal;
    return false;
}

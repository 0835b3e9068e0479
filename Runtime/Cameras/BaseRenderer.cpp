#include "Runtime/Cameras/BaseRenderer.h"

BaseRenderer::BaseRenderer(int rendererType)
{
    m_RendererData.m_Flags = static_cast<uint16_t>((rendererType & kRendererTypeMask) | kRendererDefaultFlags);
}

bool BaseRenderer::AddAsRenderNode(RenderNodeQueue&, const RenderNodeCullEntry&)
{
    return false;
}

void BaseRenderer::RefreshTransformInfoIfDirty()
{
    if (!m_TransformDirty && !m_BoundsDirty)
        return;
    UpdateTransformInfo();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void BaseRenderer::GetWorldAABB(AABB& out)
{
    RefreshTransformInfoIfDirty();
    out = m_RendererData.m_WorldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& out)
{
    RefreshTransformInfoIfDirty();
    out = m_RendererData.m_LocalAABB;
}

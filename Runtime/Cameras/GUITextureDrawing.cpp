/*
 * Draws a texture into a pixel rectangle, either as one quad or as a 3 x 3 grid with borders of
 * fixed size. The shorter DrawGUITexture overloads forward to the full one, which computes texture
 * coordinates, snaps the edges to whole pixels, fills one dynamic vertex chunk and draws it once
 * per chosen pass. The texture reaches the shader through the caller's property sheet or, without
 * one, through SetGUITextureProperty on the material. A shared default material is created on
 * demand and remembered by instance id.
 */
#include "Runtime/Cameras/GUITextureDrawing.h"

#include <cmath>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// The texture kind whose coordinates already carry its GPU / data ratio.
constexpr int kTextureKindGPUSized = 6;
constexpr int kTextureDimension2D = 2;
constexpr uint32_t kQuadVertices = 4;
constexpr uint32_t kQuadIndexCount = 6;
constexpr uint32_t kGridVertices = 16;
// Nine cells of two triangles: 9 * 6 = 54 indices over the 4 x 4 = 16 corner vertices.
constexpr uint32_t kGridIndexCount = 54;
// The two triangles share the edge from vertex 1 to vertex 2 and wind the same way; the vertices
// are lower left, lower right, upper left, upper right.
constexpr uint16_t kQuadIndices[kQuadIndexCount] = {0, 2, 1, 1, 2, 3};

// Two triangles per cell of the 4 x 4 grid, cells row by row.
constexpr struct GridIndices
{
    uint16_t values[kGridIndexCount] = {};
    constexpr GridIndices()
    {
        int i = 0;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                // v is the cell's first corner and v + 4 the one in the next row. Row 1, column 2
                // gives v = 6 and the triangles 6, 10, 7 and 7, 10, 11, wound like those of
                // kQuadIndices.
                const uint16_t v = uint16_t(row * 4 + column);
                const uint16_t cell[6] = {v, uint16_t(v + 4), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 4), uint16_t(v + 5)};
                for (uint16_t index : cell)
                    values[i++] = index;
            }
    }
} kGridIndices;

// An instance id and not a pointer, so a material destroyed elsewhere resolves to null and is made
// again by GetGUITextureMaterial. Zero stands for none.
int32_t s_GUITextureMaterial = 0;

FastPropertyName MainTexName()
{
    static const FastPropertyName name = ShaderPropertyID("_MainTex");
    return name;
}

bool IsPowerOfTwo(int value)
{
    // A power of two has a single bit set, which value - 1 clears: 64 & 63 is 0, but 96 & 95 is
    // 64. Zero and negative sizes are refused first.
    return value > 0 && (value & (value - 1)) == 0;
}

float Snap(float value)
{
    // Halves go up for both signs: 2.5 becomes 3 and -2.5 becomes -2. std::round would give -3, so
    // rounding would change direction at zero.
    return std::floor(value + 0.5f);
}
} // namespace

Material* GetGUITextureMaterial()
{
    Material* material = PPtr<Material>(s_GUITextureMaterial);
    if (material == nullptr)
    {
        // If creation fails the id is stored as 0 and null is returned, so the next call tries
        // again and callers must handle null.
        material = Material::CreateForShaderNamed("Hidden/Internal-GUITexture");
        s_GUITextureMaterial = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}

void ForgetGUITextureMaterial()
{
    // Drops the id without destroying the material; the next GetGUITextureMaterial call creates a
    // new one.
    s_GUITextureMaterial = 0;
}

Vector2f GetGUITextureScale(const Texture& t)
{
    const int gpuWidth = t.GetGLWidth();
    const int gpuHeight = t.GetGLHeight();
    // The ratio is computed just for a 2D texture with at least one GPU side that is not a power
    // of two, and then not if the texture can use such sizes directly or is of the kind that
    // already carries the ratio.
    if (t.GetDimension() != kTextureDimension2D || (IsPowerOfTwo(gpuWidth) && IsPowerOfTwo(gpuHeight)) || t.CanUseNPOT() ||
        t.GetUsageMode() == kTextureKindGPUSized)
        return Vector2f(1.0f, 1.0f);
    // Both sizes are shifted by the skipped mip levels before dividing. GPU width 300, data width
    // 200 and a skip of 1 give 150 / 100 = 1.5. A data size shifted down to 0 yields 1 and avoids
    // a division by zero.
    const int skip = t.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
    const int dataWidth = t.GetDataWidth() >> skip;
    const int dataHeight = t.GetDataHeight() >> skip;
    return Vector2f(dataWidth < 1 ? 1.0f : float(gpuWidth >> skip) / float(dataWidth),
                    dataHeight < 1 ? 1.0f : float(gpuHeight >> skip) / float(dataHeight));
}

void SetGUITextureProperty(Material& material, Texture* texture)
{
    // Consecutive draws often use the same texture: a set that changes nothing would still copy the
    // material's data and notify its users.
    if (material.GetTexture(MainTexName()) != texture)
        material.SetTexture(MainTexName(), texture);
    // A custom material's shader may lack this property, in which case there is no scale to set.
    if (!material.HasProperty(MainTexName()))
        return;
    const Vector2f scale = texture != nullptr ? GetGUITextureScale(*texture) : Vector2f(1.0f, 1.0f);
    const Vector4f current = material.GetTextureScaleAndOffset(MainTexName());
    // x and y hold the scale, z and w the offset. An offset left on the material is reset to zero
    // here, even when the scale already matches.
    if (current.x != scale.x || current.y != scale.y || current.z != 0.0f || current.w != 0.0f)
        material.SetTextureScaleAndOffset(MainTexName(), scale, Vector2f(0.0f, 0.0f));
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top, int bottom,
                    ColorRGBA32 color, float borderScale, Material* material, int pass, const ShaderPropertySheet* properties)
{
    // Requested ahead of the checks, so the shared material gets created even by a call that
    // returns early or brings its own.
    Material* defaultMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    // A missing device or pass context ends the draw silently, unlike a null texture, which is
    // reported as an error.
    if (!IsGfxDevicePresent() || g_SharedPassContext == nullptr)
        return;
    const MeshVertexFormat* format = GetLineVertexFormat().format;
    if (format == nullptr)
        return;

    // 2. Texture coordinates: an ordinary texture's texel size times its GPU size is 1.
    const Vector2f texel = texture->GetTexelSize();
    const float sx = texel.x * float(texture->GetGLWidth());
    const float sy = texel.y * float(texture->GetGLHeight());
    // With sx 1, a source x of 0.25 and width of 0.5 give u from 0.25 to 0.75. With a texel size
    // of 1/100 and a GPU width of 128, sx is 1.28 and the range becomes 0.32 to 0.96.
    const float uMin = sx * sourceRect.x, uMax = sx * (sourceRect.x + sourceRect.width);
    const float vMin = sy * sourceRect.y, vMax = sy * (sourceRect.y + sourceRect.height);
    // 3. Whole pixels.
    const float x0 = Snap(screenRect.x), x1 = Snap(screenRect.x + screenRect.width);
    // Edges are snapped, not sizes, so neighbours sharing an edge meet without a gap. An x of 10.4
    // with width 20.3 gives edges 10 and 31, and a rectangle starting at 30.7 starts at 31 as
    // well.
    const float yTop = Snap(screenRect.y), yBottom = Snap(screenRect.y + screenRect.height);

    const bool grid = left != 0 || right != 0 || top != 0 || bottom != 0;
    const uint32_t vertexCount = grid ? kGridVertices : kQuadVertices;
    const uint32_t indexCount = grid ? kGridIndexCount : kQuadIndexCount;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // When the buffer cannot provide room the draw is skipped without a message.
    if (!vbo.GetChunk(sizeof(GUITextureVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk) || chunk.vertexData == nullptr ||
        chunk.indexData == nullptr)
        return;
    GUITextureVertex* vertices = static_cast<GUITextureVertex*>(chunk.vertexData);
    uint16_t* indices = static_cast<uint16_t*>(chunk.indexData);
    if (!grid)
    {
        // Larger y (lower on screen) takes the lower texture coordinate.
        vertices[0] = {x0, yBottom, 0.0f, color, uMin, vMin};
        vertices[1] = {x1, yBottom, 0.0f, color, uMax, vMin};
        vertices[2] = {x0, yTop, 0.0f, color, uMin, vMax};
        vertices[3] = {x1, yTop, 0.0f, color, uMax, vMax};
        for (uint32_t i = 0; i < kQuadIndexCount; ++i)
            indices[i] = kQuadIndices[i];
    }
    else
    {
        // Borders keep their size in screen pixels, while borderScale changes how much texture
        // they cover. With left 10 and a texel width of 1/100, the column is 10 pixels wide and
        // spans 0.1 in u at scale 1, or 0.2 at scale 2.
        const float tw = texel.x * borderScale, th = texel.y * borderScale;
        const float xs[4] = {x0, x0 + float(left), x1 - float(right), x1};
        const float us[4] = {uMin, uMin + float(left) * tw, uMax - float(right) * tw, uMax};
        // Rows run from the bottom of the screen to the top, so v rises with the row index. As y
        // grows downward, the bottom border is subtracted and the top one added.
        const float ys[4] = {yBottom, yBottom - float(bottom), yTop + float(top), yTop};
        const float vs[4] = {vMin, vMin + float(bottom) * th, vMax - float(top) * th, vMax};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                vertices[row * 4 + column] = {xs[column], ys[row], 0.0f, color, us[column], vs[row]};
        for (uint32_t i = 0; i < kGridIndexCount; ++i)
            indices[i] = kGridIndices.values[i];
    }
    // Filling must be finished by this point. The passes below all draw from this one chunk
    // through its handle.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);

    Material* drawMaterial = material != nullptr ? material : defaultMaterial;
    // Reached when the caller gave no material and the default one could not be created.
    if (drawMaterial == nullptr)
        return;
    drawMaterial->BuildProperties();
    // Done before the first SetPass, so the passes see the new texture. With a sheet the material
    // keeps whatever texture it had.
    if (properties == nullptr)
        SetGUITextureProperty(*drawMaterial, texture);
    const int passCount = drawMaterial->GetPassCount();
    // This reports the error and carries on, but nothing is drawn: pass 3 of a material with 2
    // passes matches no i in the loop.
    if (pass >= passCount)
    {
        const core::string message = Format("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass,
                                            drawMaterial->GetName(), passCount);
        ErrorString(message.c_str());
    }
    for (int i = 0; i < passCount; ++i)
    {
        // A negative pass lets all of them through; otherwise just the matching index draws.
        if (pass >= 0 && pass != i)
            continue;
        const int32_t* channelMask = drawMaterial->SetPass(i, *g_SharedPassContext);
        // A null mask means there is nothing to draw with for this pass, so the loop moves on to
        // the next.
        if (channelMask == nullptr)
            continue;
        // Follows SetPass and is repeated for each drawn pass, so the sheet's values are the last
        // applied before the chunk is drawn.
        if (properties != nullptr)
            GetGfxDevice().ApplyShaderProperties(*properties);
        ChannelAssigns channels;
        channels.channelMask = uint32_t(*channelMask);
        // The vertex declaration is looked up for the channels this pass reported, which may
        // differ from one pass to the next.
        vbo.DrawChunk(chunk, channels, format->GetAvailableChannels(),
                      const_cast<MeshVertexFormat*>(format)->GetVertexDeclaration(channels.channelMask, nullptr), nullptr, 0);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int pass)
{
    // Zero borders select the plain four-vertex quad over the whole texture.
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, 0, 0, color, 1.0f, material, pass);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom, ColorRGBA32 color,
                    Material* material, int pass)
{
    // A border scale of 1 makes each border pixel on screen cover one texel.
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), left, right, top, bottom, color, 1.0f, material, pass);
}

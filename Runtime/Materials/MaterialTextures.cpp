/*
 * Fills a property sheet's texture entry from a Texture: its ID, dimension and size. The scale and
 * offset variant binds the texture first and then writes only those four values under the same
 * name.
 */
#include "Runtime/Materials/MaterialTextures.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

void SetSheetTexture(ShaderPropertySheet& sheet, FastPropertyName name, const Texture* texture)
{
    if (texture == nullptr)
    {
        sheet.SetTextureWithInfo(name, nullptr);
        return;
    }
    ShaderTextureBinding binding;
    binding.textureID = texture->GetTextureID();
    binding.dimension = texture->GetDimension();
    const float width = static_cast<float>(texture->GetGLWidth());
    const float height = static_cast<float>(texture->GetGLHeight());
    // A zero size would divide by zero, so texelSize then keeps the binding's default. A 256 by
    // 128 texture gives (0.00390625, 0.0078125, 256, 128).
    if (width > 0.0f && height > 0.0f)
        binding.texelSize = Vector4f(1.0f / width, 1.0f / height, width, height);
    sheet.SetTextureWithInfo(name, &binding);
}

void SetTextureWithScaleOffset(ShaderPropertySheet& sheet, FastPropertyName name, const Texture* texture,
                                    const Vector2f& scale, const Vector2f& offset)
{
    SetSheetTexture(sheet, name, texture);
    const float scaleValues[2] = {scale.x, scale.y};
    const float offsetValues[2] = {offset.x, offset.y};
    sheet.SetTextureScaleOffsetOnly(name, scaleValues, offsetValues);
}

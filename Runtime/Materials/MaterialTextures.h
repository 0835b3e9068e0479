#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/FastPropertyName.h"

class ShaderPropertySheet;
class Texture;

// Binds the texture (null: none) to the sheet's texture property with its texel size; the property
// is added when the sheet lacks it.
void SetSheetTexture(ShaderPropertySheet& sheet, FastPropertyName name, const Texture* texture);
// The same with the "_ST" companion's scale and offset.
void SetTextureWithScaleOffset(ShaderPropertySheet& sheet, FastPropertyName name, const Texture* texture,
                                    const Vector2f& scale, const Vector2f& offset);

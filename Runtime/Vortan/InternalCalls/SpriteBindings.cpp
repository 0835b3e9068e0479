/*
 * Answers script queries about a sprite's rectangles, border, UVs, textures and packing, plus one
 * query for sorting layers. Each sprite query turns the script wrapper into the native sprite
 * through one shared check, reads a value from the sprite or its render data, and either returns
 * it or writes it through the reference argument. Nothing here changes a sprite or keeps state
 * between calls. The functions have internal linkage, so scripts can reach them only after the
 * registration function at the end has run.
 */
#include "Runtime/Vortan/InternalCalls/SpriteBindings.h"

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// Resolves the wrapper for the sprite queries below. A missing native object and a native object
// of another type raise the same exception. The cast relies on the raise not returning.
Sprite& SpriteReceiver(ScriptingObject* wrapper)
{
    Object* object = ScriptingObjectToNative(wrapper);
    if (object == nullptr || !object->Is<Sprite>())
        RaiseNullExceptionObject(wrapper);
    return *static_cast<Sprite*>(object);
}

// A sprite without the requested texture gives the script null, and the wrapper lookup is not
// called for it.
ScriptingObject* WrapperOf(Texture2D* texture)
{
    return texture != nullptr ? GetScriptingObjectForNative(texture) : nullptr;
}

void Sprite_INTERNAL_get_rect_Impl(ScriptingObject* self, Rectf& value)
{
    value = SpriteReceiver(self).GetRect();
}

float Sprite_get_pixelsPerUnit_Impl(ScriptingObject* self)
{
    return SpriteReceiver(self).GetPixelsToUnits();
}

ScriptingObject* Sprite_get_texture_Impl(ScriptingObject* self)
{
    return WrapperOf(SpriteReceiver(self).GetRenderData().texture);
}

ScriptingObject* Sprite_get_associatedAlphaSplitTexture_Impl(ScriptingObject* self)
{
    return WrapperOf(SpriteReceiver(self).GetRenderData().alphaTexture);
}

void Sprite_INTERNAL_get_textureRect_Impl(ScriptingObject* self, Rectf& value)
{
    // The render data is held by reference, and the check runs before the write, so a sprite
    // without a valid rectangle leaves the caller's value untouched.
    const SpriteRenderData& rd = SpriteReceiver(self).GetRenderData();
    if (!rd.HasValidTextureRect())
        RaiseEngineException("Sprite is not rectangle-packed. TextureRect is invalid.");
    value = rd.textureRect;
}

bool Sprite_get_packed_Impl(ScriptingObject* self)
{
    return SpriteReceiver(self).GetRenderData().IsPacked();
}

void Sprite_INTERNAL_get_border_Impl(ScriptingObject* self, Vector4f& value)
{
    value = SpriteReceiver(self).GetBorder();
}

void DataUtility_INTERNAL_CALL_GetPadding_Impl(ScriptingObject* sprite, Vector4f& value)
{
    value = SpriteReceiver(sprite).GetPadding();
}

void DataUtility_INTERNAL_CALL_GetOuterUV_Impl(ScriptingObject* sprite, Vector4f& value)
{
    value = SpriteReceiver(sprite).GetOuterUV();
}

void DataUtility_INTERNAL_CALL_GetInnerUV_Impl(ScriptingObject* sprite, Vector4f& value)
{
    value = SpriteReceiver(sprite).GetInnerUV();
}

void DataUtility_Internal_GetMinSize_Impl(ScriptingObject* sprite, Vector2f& value)
{
    // Opposite sides are summed: x with z for the width, y with w for the height. A border of (4,
    // 6, 2, 3) gives (6, 9), and a zero border gives (0, 0).
    const Vector4f& border = SpriteReceiver(sprite).GetBorder();
    value = Vector2f(border.x + border.z, border.y + border.w);
}

int32_t SortingLayer_GetLayerValueFromID_Impl(int32_t id)
{
    // Without a tag manager (no project settings loaded) no id names a layer.
    const Object* manager = GetManagerBySlot(kTagManagerSlot);
    return manager != nullptr ? static_cast<const TagManager*>(manager)->SortingLayerIndexForUniqueID(id) : 0;
}
} // namespace

// Ties each declared call to its implementation. A new binding needs its declaration in the header
// and a line here.
void RegisterSpriteBindings()
{
    RegisterInternalCall<Sprite_INTERNAL_get_rect>(&Sprite_INTERNAL_get_rect_Impl);
    RegisterInternalCall<Sprite_get_pixelsPerUnit>(&Sprite_get_pixelsPerUnit_Impl);
    RegisterInternalCall<Sprite_get_texture>(&Sprite_get_texture_Impl);
    RegisterInternalCall<Sprite_get_associatedAlphaSplitTexture>(&Sprite_get_associatedAlphaSplitTexture_Impl);
    RegisterInternalCall<Sprite_INTERNAL_get_textureRect>(&Sprite_INTERNAL_get_textureRect_Impl);
    RegisterInternalCall<Sprite_get_packed>(&Sprite_get_packed_Impl);
    RegisterInternalCall<Sprite_INTERNAL_get_border>(&Sprite_INTERNAL_get_border_Impl);
    RegisterInternalCall<DataUtility_INTERNAL_CALL_GetPadding>(&DataUtility_INTERNAL_CALL_GetPadding_Impl);
    RegisterInternalCall<DataUtility_INTERNAL_CALL_GetOuterUV>(&DataUtility_INTERNAL_CALL_GetOuterUV_Impl);
    RegisterInternalCall<DataUtility_INTERNAL_CALL_GetInnerUV>(&DataUtility_INTERNAL_CALL_GetInnerUV_Impl);
    RegisterInternalCall<DataUtility_Internal_GetMinSize>(&DataUtility_Internal_GetMinSize_Impl);
    RegisterInternalCall<SortingLayer_GetLayerValueFromID>(&SortingLayer_GetLayerValueFromID_Impl);
}

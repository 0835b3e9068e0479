/*
 * Carries sprite, sprite UV and sorting layer queries from script to the engine and registers the
 * three classes for the script runtime. The wrappers keep no state and call no other wrapper, so
 * they can be used in any order. Struct results travel through a native value passed by reference
 * and are then reinterpreted as the script-side type, while scalars and object pointers come
 * straight back from the internal call.
 */
#include "Scripts/EngineApi/Sprite.h"

#include <bit>

#include "Runtime/Vortan/InternalCalls/SpriteBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::Sprite, kImage, "TavixEngine", "Sprite", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_rect, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // The special-name flag marks property accessors. The static utility methods below are
    // ordinary methods and go without it.
    VORTAN_METHOD(get_pixelsPerUnit, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_texture, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_associatedAlphaSplitTexture, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_textureRect, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_packed, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_border, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Sprites::DataUtility, kImage, "TavixEngine.Sprites", "DataUtility",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(GetInnerUV, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetOuterUV, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetPadding, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetMinSize, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SortingLayer, kImage, "TavixEngine", "SortingLayer", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(GetLayerValueFromID, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

Rect Sprite::get_rect()
{
    Rectf value(0, 0, 0, 0);
    VortanCallInternal<Sprite_INTERNAL_get_rect>(this, value);
    // bit_cast compiles only while Rect and Rectf have the same size and are trivially copyable.
    // It does not compare field order, so reordering one type alone would silently swap
    // components.
    return std::bit_cast<Rect>(value);
}

float Sprite::get_pixelsPerUnit()
{
    return VortanCallInternal<Sprite_get_pixelsPerUnit>(this);
}

Texture2D* Sprite::get_texture()
{
    // The cast is unchecked: it relies on the engine returning a Texture2D or null, and null
    // passes through as null.
    return static_cast<Texture2D*>(VortanCallInternal<Sprite_get_texture>(this));
}

Texture2D* Sprite::get_associatedAlphaSplitTexture()
{
    return static_cast<Texture2D*>(VortanCallInternal<Sprite_get_associatedAlphaSplitTexture>(this));
}

Rect Sprite::get_textureRect()
{
    Rectf value(0, 0, 0, 0);
    VortanCallInternal<Sprite_INTERNAL_get_textureRect>(this, value);
    return std::bit_cast<Rect>(value);
}

bool Sprite::get_packed()
{
    return VortanCallInternal<Sprite_get_packed>(this);
}

Vector4 Sprite::get_border()
{
    Vector4f value(0, 0, 0, 0);
    VortanCallInternal<Sprite_INTERNAL_get_border>(this, value);
    // As with the rectangles, the four floats are copied bit for bit, so Vector4 and Vector4f must
    // keep the same component order.
    return std::bit_cast<Vector4>(value);
}

Vector4 Sprites::DataUtility::GetInnerUV(Sprite* sprite)
{
    Vector4f value(0, 0, 0, 0);
    // The sprite is an ordinary first argument here, not the receiver, and it is handed on without
    // a null test in this method.
    VortanCallInternal<DataUtility_INTERNAL_CALL_GetInnerUV>(sprite, value);
    return std::bit_cast<Vector4>(value);
}

Vector4 Sprites::DataUtility::GetOuterUV(Sprite* sprite)
{
    Vector4f value(0, 0, 0, 0);
    VortanCallInternal<DataUtility_INTERNAL_CALL_GetOuterUV>(sprite, value);
    return std::bit_cast<Vector4>(value);
}

Vector4 Sprites::DataUtility::GetPadding(Sprite* sprite)
{
    Vector4f value(0, 0, 0, 0);
    VortanCallInternal<DataUtility_INTERNAL_CALL_GetPadding>(sprite, value);
    return std::bit_cast<Vector4>(value);
}

Vector2 Sprites::DataUtility::GetMinSize(Sprite* sprite)
{
    Vector2f value(0, 0);
    VortanCallInternal<DataUtility_Internal_GetMinSize>(sprite, value);
    // The two-float case of the same pattern: Vector2 must stay the size of Vector2f or this line
    // stops compiling.
    return std::bit_cast<Vector2>(value);
}

int32_t SortingLayer::GetLayerValueFromID(int32_t id)
{
    return VortanCallInternal<SortingLayer_GetLayerValueFromID>(id);
}

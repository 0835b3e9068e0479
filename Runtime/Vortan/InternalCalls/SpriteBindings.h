#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Sprites from scripts ("TavixEngine.Sprite", "TavixEngine.Sprites.DataUtility"). A null receiver, or
// one whose sprite is gone, raises NullReferenceException.
VORTAN_DECLARE_INTERNAL_CALL(Sprite_INTERNAL_get_rect, "TavixEngine.Sprite::INTERNAL_get_rect(TavixEngine.Rect&)",
                             void(ScriptingObject* self, Rectf& value))
VORTAN_DECLARE_INTERNAL_CALL(Sprite_get_pixelsPerUnit, "TavixEngine.Sprite::get_pixelsPerUnit()", float(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Sprite_get_texture, "TavixEngine.Sprite::get_texture()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Sprite_get_associatedAlphaSplitTexture, "TavixEngine.Sprite::get_associatedAlphaSplitTexture()",
                             ScriptingObject*(ScriptingObject* self))
// Raises "Sprite is not rectangle-packed. TextureRect is invalid." for a tightly packed sprite.
VORTAN_DECLARE_INTERNAL_CALL(Sprite_INTERNAL_get_textureRect, "TavixEngine.Sprite::INTERNAL_get_textureRect(TavixEngine.Rect&)",
                             void(ScriptingObject* self, Rectf& value))
VORTAN_DECLARE_INTERNAL_CALL(Sprite_get_packed, "TavixEngine.Sprite::get_packed()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Sprite_INTERNAL_get_border, "TavixEngine.Sprite::INTERNAL_get_border(TavixEngine.Vector4&)",
                             void(ScriptingObject* self, Vector4f& value))
VORTAN_DECLARE_INTERNAL_CALL(DataUtility_INTERNAL_CALL_GetPadding,
                             "TavixEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(TavixEngine.Sprite,TavixEngine.Vector4&)",
                             void(ScriptingObject* sprite, Vector4f& value))
VORTAN_DECLARE_INTERNAL_CALL(DataUtility_INTERNAL_CALL_GetOuterUV,
                             "TavixEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(TavixEngine.Sprite,TavixEngine.Vector4&)",
                             void(ScriptingObject* sprite, Vector4f& value))
VORTAN_DECLARE_INTERNAL_CALL(DataUtility_INTERNAL_CALL_GetInnerUV,
                             "TavixEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(TavixEngine.Sprite,TavixEngine.Vector4&)",
                             void(ScriptingObject* sprite, Vector4f& value))
// (left + right, bottom + top) of the sprite's border.
VORTAN_DECLARE_INTERNAL_CALL(DataUtility_Internal_GetMinSize,
                             "TavixEngine.Sprites.DataUtility::Internal_GetMinSize(TavixEngine.Sprite,TavixEngine.Vector2&)",
                             void(ScriptingObject* sprite, Vector2f& value))
// The layer's position relative to the default layer; 0 for id 0 or an id that names no layer.
VORTAN_DECLARE_INTERNAL_CALL(SortingLayer_GetLayerValueFromID, "TavixEngine.SortingLayer::GetLayerValueFromID(System.Int32)",
                             int32_t(int32_t id))

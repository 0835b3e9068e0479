#pragma once

#include <cstdint>

#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/Texture.h"

// Sprites for the UI and 2D drawing: rectangles, UVs and sorting values. Struct getters return a
// zeroed local the engine fills.
namespace TavixEngine
{
class Sprite : public Object
{
    VORTAN_CLASS(Sprite, Object)

public:
    Rect get_rect();
    float get_pixelsPerUnit();
    Texture2D* get_texture();
    Texture2D* get_associatedAlphaSplitTexture();
    // TavixException for a sprite that is packed but not rectangle-packed.
    Rect get_textureRect();
    bool get_packed();
    Vector4 get_border();
};

namespace Sprites
{
class DataUtility : public System::Object
{
    VORTAN_CLASS(DataUtility, System::Object)

public:
    static Vector4 GetInnerUV(Sprite* sprite);
    static Vector4 GetOuterUV(Sprite* sprite);
    static Vector4 GetPadding(Sprite* sprite);
    static Vector2 GetMinSize(Sprite* sprite);
};
} // namespace Sprites

class SortingLayer : public System::Object
{
    VORTAN_CLASS(SortingLayer, System::Object)

public:
    static int32_t GetLayerValueFromID(int32_t id);
};
} // namespace TavixEngine

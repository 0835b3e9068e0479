#include "Runtime/Player/DevelopmentWatermark.h"

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/GUITextureDrawing.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr const char* kWatermarkNames[kWatermarkTextureCount] = {kDevelopmentWatermarkName};
// Half grey at half opacity: visible over any frame without hiding it.
constexpr ColorRGBA32 kWatermarkColor(128, 128, 128, 128);

// The instance ids found so far; an id whose object is gone (the catalogue was built again) is
// looked up again by name.
int32_t g_WatermarkIDs[kWatermarkTextureCount] = {};

Texture2D* FindWatermark(int index)
{
    if (Texture2D* texture = DynamicObjectCast<Texture2D>(FindRegisteredObject(g_WatermarkIDs[index])))
        return texture;
    BuiltinResourceManager* resources = GetBuiltinResourceManager();
    if (resources == nullptr || !resources->IsLoaded())
        return nullptr;
    // The catalogue's id (a binary search, nothing loaded, no message for a missing row), then the
    // object, loaded from the resources file when it is not in memory yet.
    g_WatermarkIDs[index] = resources->GetResourceInstanceID(TypeOf<Texture2D>(), kWatermarkNames[index]);
    return g_WatermarkIDs[index] != 0 ? DynamicObjectCast<Texture2D>(InstanceIDToObject(g_WatermarkIDs[index])) : nullptr;
}
} // namespace

Rectf WatermarkScreenRect(int screenWidth, int screenHeight, int textureWidth, int textureHeight, int topOffset)
{
    const int top = topOffset >= 0 ? topOffset : topOffset + 1 + screenHeight - textureHeight;
    return Rectf(static_cast<float>(screenWidth - textureWidth - 1), static_cast<float>(top), static_cast<float>(textureWidth),
                 static_cast<float>(textureHeight));
}

int DrawWatermark(int textureIndex, int topOffset)
{
    if (textureIndex < 0 || textureIndex >= kWatermarkTextureCount || !IsGfxDevicePresent())
        return 0;
    ScreenManager* screen = GetScreenManagerPtr();
    Texture2D* texture = FindWatermark(textureIndex);
    if (screen == nullptr || texture == nullptr)
        return 0;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrixStateSaver savedMatrices(device);
    // The GUI's pixel space over the whole screen: y runs down from the top.
    const float width = static_cast<float>(screen->GetWidth());
    const float height = static_cast<float>(screen->GetHeight());
    device.SetViewport(RectfToRectInt(Rectf(0.0f, 0.0f, width, height)));
    LoadPixelMatrix(Rectf(0.0f, height, width, -height), device, true);
    const int textureHeight = texture->GetDataHeight();
    const Rectf rect = WatermarkScreenRect(screen->GetWidth(), screen->GetHeight(), texture->GetDataWidth(), textureHeight, topOffset);
    DrawGUITexture(rect, texture, kWatermarkColor, nullptr, -1);
    return textureHeight;
}

void DrawWatermarks()
{
    const BuildSettings* build = GetBuildSettings();
    if (build != nullptr && build->isDebugBuild)
        DrawWatermark(kWatermarkDevelopment, kDevelopmentWatermarkTopOffset);
}

#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/GUISkin.h"
#include "Scripts/EngineApi/GUIStyle.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/Vector3.h"

// What a control shows (GUIContent), and the GUI's controls: colour, changed flag, skin, label, button,
// box, images with their scale modes, and the window function the engine calls by name.
namespace TavixEngine
{
class GUIContent : public System::Object
{
    VORTAN_CLASS(GUIContent, System::Object)

public:
    GUIContent() : m_Text(System::String::Empty()), m_Tooltip(System::String::Empty()) {}
    static GUIContent* New(System::String* text, Texture* image, System::String* tooltip);
    static GUIContent* NewText(System::String* text) { return New(text, nullptr, System::String::Empty()); }
    static GUIContent* NewCopy(GUIContent* source);

    System::String* get_text() { return m_Text; }
    void set_text(System::String* value) { m_Text = value; }
    Texture* get_image() { return m_Image; }
    void set_image(Texture* value) { m_Image = value; }
    System::String* get_tooltip() { return m_Tooltip; }
    void set_tooltip(System::String* value) { m_Tooltip = value; }
    static GUIContent* TempText(System::String* text);
    static GUIContent* TempImage(Texture* image);
    static void ClearStaticCache();
    static GUIContent* get_none();

    System::String* m_Text;
    Texture* m_Image;
    System::String* m_Tooltip;

    static GUIContent* s_Text;
    static GUIContent* s_Image;
    static GUIContent* s_TextImage;
    static GUIContent* none;
};

class GUI : public System::Object
{
    VORTAN_CLASS(GUI, System::Object)

public:
    // A window's function: takes the window id.
    class GUIWindowFunction : public System::MulticastDelegate
    {
        VORTAN_CLASS(GUIWindowFunction, System::MulticastDelegate)

    public:
        void Invoke(int32_t id);
    };

    // How an image fills a rectangle: stretched, cropped to fill, or fitted whole.
    static constexpr int32_t kScaleAndStretch = 0;
    static constexpr int32_t kScaleAndCrop = 1;
    static constexpr int32_t kScaleToFit = 2;

    static Color get_color();
    static void set_color(Color value);
    static void INTERNAL_get_color(Color& value);
    static void INTERNAL_set_color(Color& value);
    static void set_changed(bool value);
    static Material* get_blendMaterial();
    static Material* get_blitMaterial();
    static GUISkin* get_skin();
    static void set_skin(GUISkin* value);
    static void ApplySkin(GUISkin* skin);

    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void Label(Rect position, System::String* text, GUIStyle* style) { Label(position, GUIContent::TempText(text), style); }
    static void DoLabel(Rect position, GUIContent* content, void* style);
    static void INTERNAL_CALL_DoLabel(Rect& position, GUIContent* content, void* style);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoButton(Rect position, GUIContent* content, void* style);
    static bool INTERNAL_CALL_DoButton(Rect& position, GUIContent* content, void* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static void Box(Rect position, System::String* text, GUIStyle* style) { Box(position, GUIContent::TempText(text), style); }

    static void DrawImage(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend)
    {
        DrawImage(position, image, scaleMode, alphaBlend, 0.0f);
    }
    // In the repaint event only; an image aspect of 0 takes the image's own.
    static void DrawImage(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect);
    static bool FitImageRects(Rect position, int32_t scaleMode, float imageAspect, Rect& screenRect, Rect& sourceRect);
    static void CallWindowDelegate(GUIWindowFunction* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);

    static GUISkin* s_Skin;
    static int32_t s_BoxHint;
};

// The legacy screen-space GUI elements; the engine draws them.
class GUIElement : public Behaviour
{
    VORTAN_CLASS(GUIElement, Behaviour)
};

class GUIText : public GUIElement
{
    VORTAN_CLASS(GUIText, GUIElement)

public:
    Material* get_material();
};

class GUITexture : public GUIElement
{
    VORTAN_CLASS(GUITexture, GUIElement)

public:
    Color get_color();
    void set_color(Color value);
    void INTERNAL_get_color(Color& value);
    void INTERNAL_set_color(Color& value);
    void set_texture(Texture* value);
};

// Lets the camera of its game object draw the GUI elements and find the one under a screen point.
class GUILayer : public Behaviour
{
    VORTAN_CLASS(GUILayer, Behaviour)

public:
    GUIElement* HitTest(Vector3 screenPosition);
    static GUIElement* INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition);
};
} // namespace TavixEngine

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Support/Tween/Tweener.h"

using TavixEngine::Color;
using TavixEngine::GameObject;
using TavixEngine::GUITexture;
using TavixEngine::Texture2D;

namespace
{
// Mid-grey and fully transparent: invisible until a fade raises its opacity.
constexpr Color kFreshOverlayColour(0.5f, 0.5f, 0.5f, 0.0f);
constexpr float kOverlayCentre = 0.5f; // the overlay's x and y: the middle of the screen

bool OverlayExists()
{
    // The engine's truth test: a destroyed overlay counts as absent although the reference remains.
    return TavixEngine::Object::IsAlive(Support::Tweener::screenFadeObject);
}

// Without a texture given, the solid black one is made once the component is there.
GameObject* CreateOverlay(Texture2D* texture, bool makeSolidBlack, int32_t depth)
{
    if (OverlayExists())
        return nullptr;
    GameObject* overlay = VortanNew<GameObject>(System::String::New(Support::Tweener::ScreenFadeObjectName));
    Support::Tweener::screenFadeObject = overlay;
    overlay->get_transform()->set_position(TavixEngine::Vector3(kOverlayCentre, kOverlayCentre, static_cast<float>(depth)));
    GUITexture* image = overlay->AddComponentOfType<GUITexture>();
    if (makeSolidBlack)
        texture = Support::Tweener::MakeSolidScreenTexture(Color(0.0f, 0.0f, 0.0f, 1.0f));
    image->set_texture(texture);
    image->set_color(kFreshOverlayColour);
    return overlay;
}
} // namespace

GameObject* Support::Tweener::AddScreenFade(Texture2D* texture, int32_t depth)
{
    return CreateOverlay(texture, false, depth);
}

GameObject* Support::Tweener::AddScreenFade(Texture2D* texture)
{
    return CreateOverlay(texture, false, TweenDefaults::fadeDepth);
}

GameObject* Support::Tweener::AddScreenFade()
{
    return CreateOverlay(nullptr, true, TweenDefaults::fadeDepth);
}

void Support::Tweener::SetScreenFadeDepth(int32_t depth)
{
    if (!OverlayExists())
        return;
    TavixEngine::Transform* transform = screenFadeObject->get_transform();
    const TavixEngine::Vector3 position = transform->get_position();
    transform->set_position(TavixEngine::Vector3(position.x, position.y, static_cast<float>(depth)));
}

void Support::Tweener::RemoveScreenFade()
{
    if (OverlayExists())
        TavixEngine::Object::DestroyZeroDelay(screenFadeObject); // at the end of the frame
}

void Support::Tweener::SwapScreenFadeTexture(Texture2D* texture)
{
    if (OverlayExists())
        screenFadeObject->GetComponentOfType<GUITexture>()->set_texture(texture);
}

Texture2D* Support::Tweener::MakeSolidScreenTexture(Color colour)
{
    const int32_t width = TavixEngine::Screen::get_width();
    const int32_t height = TavixEngine::Screen::get_height();
    if (width <= 0 || height <= 0)
    {
        TavixEngine::Debug::LogError(System::String::New("Screen fade: the screen reports no size yet, no solid texture is made."));
        return nullptr;
    }
    Texture2D* texture = VortanNew<Texture2D>(width, height, kSolidTextureFormat, false);
    // The size is read again for the pixels, as the texture's own size may differ from a second read.
    const int64_t count = static_cast<int64_t>(TavixEngine::Screen::get_width()) * TavixEngine::Screen::get_height();
    System::ArrayOf<Color>* pixels = System::ArrayOf<Color>::New(count);
    for (Color& pixel : *pixels)
        pixel = colour;
    texture->SetPixels(pixels, 0);
    texture->Apply(true, false);
    return texture;
}

/*
 * Implements the immediate-mode controls on top of engine internal calls and registers their
 * classes with the script runtime. Labels, buttons, boxes and images first check that they run
 * inside a GUI pass; labels and buttons then go to the native side with the style's native
 * pointer, while boxes and images draw in the repaint event only. Text overloads pass shared
 * scratch contents that the next such call overwrites. The current skin is static state, which
 * CallWindowDelegate swaps for the length of a window's function. The legacy text, texture and
 * layer classes only forward to the engine.
 */
#include "Scripts/EngineApi/GUI.h"

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Vortan/InternalCalls/ImmediateGuiBindings.h"
#include "Runtime/Vortan/InternalCalls/TextBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"

namespace
{
constexpr VortanMarshalRefusalText kGUIContentRefusal{"m_Image", "GUIContent", true};
}

VORTAN_CLASS_BEGIN(TavixEngine::GUIContent, TavixEngine::kImage, "TavixEngine", "GUIContent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Text, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Image, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_Tooltip, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kGUIContentRefusal>);
    VORTAN_STATIC_FIELD(s_Text, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Image, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_TextImage, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(none, kVortanFieldAttrPublic);
    VORTAN_METHOD(get_text, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_text, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_image, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_image, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_tooltip, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_tooltip, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(TempText, kVortanMethodAttrPublic);
    VORTAN_METHOD(TempImage, kVortanMethodAttrPublic);
    VORTAN_METHOD(ClearStaticCache, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUI, TavixEngine::kImage, "TavixEngine", "GUI", kVortanTypeAttrPublic)
    VORTAN_STATIC_FIELD(s_Skin, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_BoxHint, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_color, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_color, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(INTERNAL_get_color, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_set_color, kVortanMethodAttrPrivate);
    VORTAN_METHOD(set_changed, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_blendMaterial, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_blitMaterial, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_skin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_skin, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ApplySkin, kVortanMethodAttrPrivate);
    // Label is overloaded, so the signature selects the version that takes a content. The text
    // version is an inline C++ wrapper and is not registered.
    VORTAN_METHOD_OVERLOAD(Label, void (*)(TavixEngine::Rect, TavixEngine::GUIContent*, TavixEngine::GUIStyle*), kVortanMethodAttrPublic);
    VORTAN_METHOD(DoLabel, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_DoLabel, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Button, kVortanMethodAttrPublic);
    VORTAN_METHOD(DoButton, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_CALL_DoButton, kVortanMethodAttrPrivate);
    VORTAN_METHOD_OVERLOAD(Box, void (*)(TavixEngine::Rect, TavixEngine::GUIContent*, TavixEngine::GUIStyle*), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(DrawImage, void (*)(TavixEngine::Rect, TavixEngine::Texture*, int32_t, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD_OVERLOAD(DrawImage, void (*)(TavixEngine::Rect, TavixEngine::Texture*, int32_t, bool, float), kVortanMethodAttrPublic);
    VORTAN_METHOD(FitImageRects, kVortanMethodAttrPrivate);
    VORTAN_METHOD(CallWindowDelegate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::GUI::GUIWindowFunction, TavixEngine::GUI, "GUIWindowFunction",
                          kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUIElement, TavixEngine::kImage, "TavixEngine", "GUIElement", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUIText, TavixEngine::kImage, "TavixEngine", "GUIText", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_material, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUITexture, TavixEngine::kImage, "TavixEngine", "GUITexture", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_color, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_color, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(INTERNAL_get_color, kVortanMethodAttrPrivate);
    VORTAN_METHOD(INTERNAL_set_color, kVortanMethodAttrPrivate);
    VORTAN_METHOD(set_texture, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::GUILayer, TavixEngine::kImage, "TavixEngine", "GUILayer", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(HitTest, kVortanMethodAttrPublic);
    VORTAN_METHOD(INTERNAL_CALL_HitTest, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

// The engine reads the text, image and tooltip in this order right after the header.
static_assert(sizeof(TavixEngine::GUIContent) == sizeof(ManagedGUIContentLayout), "the content's layout");

namespace TavixEngine
{
// --- GUIContent -------------------------------------------------------------------------------------
GUIContent* GUIContent::s_Text = nullptr;
GUIContent* GUIContent::s_Image = nullptr;
GUIContent* GUIContent::s_TextImage = nullptr;
// Null until EnsureStatics has run. C++ code should go through get_none, which runs it first,
// rather than read the field.
GUIContent* GUIContent::none = nullptr;

namespace
{
// The class initialiser: three scratch contents, then the empty one.
void EnsureStatics()
{
    // The empty content is created last, so a non-null value also means that the three scratch
    // contents exist.
    if (GUIContent::none != nullptr)
        return;
    GUIContent::s_Text = VortanNew<GUIContent>();
    GUIContent::s_Image = VortanNew<GUIContent>();
    GUIContent::s_TextImage = VortanNew<GUIContent>();
    GUIContent::none = GUIContent::NewText(System::String::Empty());
}
} // namespace

GUIContent* GUIContent::New(System::String* text, Texture* image, System::String* tooltip)
{
    // The arguments replace the empty strings set by the constructor, so a null text or tooltip
    // stays null in the result.
    GUIContent* content = VortanNew<GUIContent>();
    content->m_Text = text;
    content->m_Image = image;
    content->m_Tooltip = tooltip;
    return content;
}

// Copies the three references, not the strings or the image behind them. Fields set on the source
// later do not reach the copy, which is what lets a layout item keep the content of a scratch
// object.
GUIContent* GUIContent::NewCopy(GUIContent* source)
{
    if (source == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    return New(source->m_Text, source->m_Image, source->m_Tooltip);
}

// Returns the one shared text content, so the result holds only until the next TempText or
// ClearStaticCache call. Code that keeps it longer must take a NewCopy.
GUIContent* GUIContent::TempText(System::String* text)
{
    EnsureStatics();
    s_Text->m_Text = text;
    // The shared object may still carry a tooltip that an earlier user set on it.
    s_Text->m_Tooltip = System::String::Empty();
    return s_Text;
}

// Works like TempText but on an object of its own, so a scratch text and a scratch image can be in
// use at the same time.
GUIContent* GUIContent::TempImage(Texture* image)
{
    EnsureStatics();
    s_Image->m_Image = image;
    s_Image->m_Tooltip = System::String::Empty();
    return s_Image;
}

// Drops the text and image references, because the static scratch contents would otherwise keep
// the last ones used reachable. If nothing has used the scratch contents yet, they are created
// first and then cleared.
void GUIContent::ClearStaticCache()
{
    EnsureStatics();
    s_Text->m_Text = nullptr;
    s_Text->m_Tooltip = System::String::Empty();
    s_Image->m_Image = nullptr;
    s_Image->m_Tooltip = System::String::Empty();
    s_TextImage->m_Text = nullptr;
    s_TextImage->m_Image = nullptr;
}

GUIContent* GUIContent::get_none()
{
    EnsureStatics();
    return none;
}

// --- GUI --------------------------------------------------------------------------------------------
GUISkin* GUI::s_Skin = nullptr;
// The runtime's string hash of "Box", computed once.
int32_t GUI::s_BoxHint = 0;

void GUI::INTERNAL_get_color(Color& value)
{
    // The reference is reinterpreted, not converted, so Color and ColorRGBAf must keep the same
    // memory layout. The other colour accessors and the Rect and Vector3 calls depend on the same
    // kind of match.
    VortanCallInternal<GUI_INTERNAL_get_color>(reinterpret_cast<ColorRGBAf&>(value));
}

void GUI::INTERNAL_set_color(Color& value)
{
    VortanCallInternal<GUI_INTERNAL_set_color>(reinterpret_cast<ColorRGBAf&>(value));
}

Color GUI::get_color()
{
    Color value{};
    INTERNAL_get_color(value);
    return value;
}

void GUI::set_color(Color value)
{
    INTERNAL_set_color(value);
}

void GUI::set_changed(bool value)
{
    VortanCallInternal<GUI_set_changed>(value);
}

Material* GUI::get_blendMaterial()
{
    return static_cast<Material*>(VortanCallInternal<GUI_get_blendMaterial>());
}

Material* GUI::get_blitMaterial()
{
    return static_cast<Material*>(VortanCallInternal<GUI_get_blitMaterial>());
}

GUISkin* GUI::get_skin()
{
    GUIUtility::EnsureInGUIPass();
    return s_Skin;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::EnsureInGUIPass();
    ApplySkin(value);
}

// Has no GUI pass check of its own; set_skin does that before it calls this.
void GUI::ApplySkin(GUISkin* skin)
{
    // A skin that IsAlive turns down is replaced by the default one, so a dead skin is not stored
    // from here.
    if (!TavixEngine::Object::IsAlive(skin))
        skin = GUIUtility::GetDefaultSkin();
    s_Skin = skin;
    // The check follows the assignment: when there is no default skin either, s_Skin is left null
    // and the exception is raised.
    if (skin == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    skin->MakeCurrent();
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::EnsureInGUIPass();
    if (style == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    // The native side gets the style's native pointer, not the managed style, so a null style has
    // to be caught before this member access.
    DoLabel(position, content, style->m_NativePtr);
}

void GUI::DoLabel(Rect position, GUIContent* content, void* style)
{
    // position is this method's own copy and is passed on by reference, so a change made by the
    // engine would not reach the caller.
    INTERNAL_CALL_DoLabel(position, content, style);
}

void GUI::INTERNAL_CALL_DoLabel(Rect& position, GUIContent* content, void* style)
{
    VortanCallInternal<GUI_INTERNAL_CALL_DoLabel>(reinterpret_cast<Rectf&>(position), content, style);
}

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::EnsureInGUIPass();
    if (style == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    return DoButton(position, content, style->m_NativePtr);
}

bool GUI::DoButton(Rect position, GUIContent* content, void* style)
{
    return INTERNAL_CALL_DoButton(position, content, style);
}

bool GUI::INTERNAL_CALL_DoButton(Rect& position, GUIContent* content, void* style)
{
    return VortanCallInternal<GUI_INTERNAL_CALL_DoButton>(reinterpret_cast<Rectf&>(position), content, style);
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::EnsureInGUIPass();
    // Zero means not computed yet. A hash that came out as 0 would simply be computed again on
    // each call.
    if (s_BoxHint == 0)
        s_BoxHint = System::String::New("Box")->GetHashCode();
    // The id is requested before the event test, so every event type makes the same GetControlID
    // call. Below the early return, only repaint would request one, and the sequence of requests
    // would differ between events.
    const int32_t id = GUIUtility::GetControlID(s_BoxHint, 2);
    Event* current = Event::get_current();
    if (current == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    if (current->get_type() != Event::kRepaint)
        return;
    // A null style is noticed only in the repaint event, since the other events have returned by
    // now.
    if (style == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    style->Draw(position, content, id, false);
}

void GUI::DrawImage(Rect position, Texture* image, int32_t scaleMode, bool alphaBlend, float imageAspect)
{
    GUIUtility::EnsureInGUIPass();
    Event* current = Event::get_current();
    if (current == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    if (current->get_type() != Event::kRepaint)
        return;
    // A missing image gives a warning and skips the draw, whereas a missing event raises, so GUI
    // code after this call still runs.
    if (TavixEngine::Object::Equal(image, nullptr))
    {
        Debug::LogWarning(System::String::New("GUI.DrawImage was given no image: nothing is drawn"));
        return;
    }
    // The aspect is width over height: an image of 256 by 128 gives 2. The casts keep the division
    // from dropping the fraction, and the virtual calls let a Texture subclass report its own
    // size.
    if (imageAspect == 0.0f)
        imageAspect = static_cast<float>(VortanCallVirtual<&Texture::get_width>(image)) /
                      static_cast<float>(VortanCallVirtual<&Texture::get_height>(image));
    Material* material = alphaBlend ? get_blendMaterial() : get_blitMaterial();
    InternalDrawTextureArguments arguments{};
    arguments.texture = image;
    // The tint is the GUI's current colour, so a set_color before this call also colours the
    // image.
    arguments.tint = Color::ToColor32(get_color());
    arguments.drawMaterial = material;
    FitImageRects(position, scaleMode, imageAspect, arguments.screenRectangle, arguments.sourceRectangle);
    Graphics::DrawTexture(arguments);
}

// Works out where the image goes on screen and which part of it is shown, the latter in units from
// 0 to 1 of the image. An unknown scale mode returns false and leaves both rectangles unwritten.
// The height of position and the image aspect both serve as divisors, so neither may be 0.
bool GUI::FitImageRects(Rect position, int32_t scaleMode, float imageAspect, Rect& screenRect, Rect& sourceRect)
{
    const float aspect = position.GetWidth() / position.GetHeight();
    switch (scaleMode)
    {
    case kScaleAndStretch:
        screenRect = position;
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        return true;
    case kScaleAndCrop:
        screenRect = position;
        if (aspect > imageAspect)
        {
            // The target is wider than the image, so the full width is shown and the height is cut
            // equally at both ends. A target of 400 by 100 has aspect 4; with an image aspect of 2
            // the share is 0.5 and the source is (0, 0.25, 1, 0.5).
            const float share = imageAspect / aspect;
            sourceRect = Rect(0.0f, (1.0f - share) * 0.5f, 1.0f, share);
        }
        else
        {
            // The target is narrower, so the sides are cut instead: 100 by 100 with an image
            // aspect of 2 gives a share of 0.5 and the source (0.25, 0, 0.5, 1). Equal aspects
            // also come here, with a share of 1 and nothing cut.
            const float share = aspect / imageAspect;
            sourceRect = Rect(0.5f - share * 0.5f, 0.0f, share, 1.0f);
        }
        return true;
    case kScaleToFit:
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        if (aspect > imageAspect)
        {
            // The height is the limit and the image is centred sideways. In 400 by 100 at x 0, an
            // image aspect of 2 gives a share of 0.5, so the image is 200 wide and starts at x
            // 100.
            const float share = imageAspect / aspect;
            screenRect = Rect(position.GetXMin() + position.GetWidth() * (1.0f - share) * 0.5f, position.GetYMin(),
                              share * position.GetWidth(), position.GetHeight());
        }
        else
        {
            // The width is the limit and the image is centred in height. In 100 by 100 at y 0, an
            // image aspect of 2 gives a height of 50 starting at y 25.
            const float share = aspect / imageAspect;
            screenRect = Rect(position.GetXMin(), position.GetYMin() + position.GetHeight() * (1.0f - share) * 0.5f,
                              position.GetWidth(), share * position.GetHeight());
        }
        return true;
    default:
        return false;
    }
}

void GUI::GUIWindowFunction::Invoke(int32_t id)
{
    VortanDelegateCall<void>(this, id);
}

// Runs a window's function on the window's own layout record. The order matters: the record is
// selected first, the layout is begun before the function adds controls to it, and RunLayout comes
// after the function has returned, when its controls are known.
void GUI::CallWindowDelegate(GUIWindowFunction* func, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    GUILayoutUtility::SelectRecord(id, true);
    // Kept so that the window's skin does not carry over to what is drawn after it.
    GUISkin* kept = get_skin();
    Event* current = Event::get_current();
    if (current == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    // Remembered before the function runs, so that the RunLayout decision at the end matches the
    // branch taken here even if the event's type changes in between.
    const bool layout = current->get_type() == Event::kLayout;
    if (layout)
    {
        GUILayoutHints* hints = nullptr;
        // Width and height count only when forceRect is not 0; otherwise hints stays null and both
        // numbers are ignored.
        if (forceRect != 0)
        {
            hints = GUILayoutHints::New(2);
            hints->Data()[0] = GUIAutoLayout::Width(width);
            hints->Data()[1] = GUIAutoLayout::Height(height);
        }
        GUILayoutUtility::BeginWindowLayout(id, style, hints);
    }
    else
        GUILayoutUtility::BeginWindowLayout(id, GUIStyle::get_none(), nullptr);
    set_skin(skin);
    if (func == nullptr)
        VortanThrow<System::NullReferenceException>("Object reference not set to an instance of an object");
    func->Invoke(id);
    if (layout)
        GUILayoutUtility::RunLayout();
    // Going through set_skin instead of assigning the field also makes the kept skin current
    // again.
    set_skin(kept);
}

// --- GUIText, GUITexture ----------------------------------------------------------------------------
Material* GUIText::get_material()
{
    return static_cast<Material*>(VortanCallInternal<GUIText_get_material>(this));
}

void GUITexture::INTERNAL_get_color(Color& value)
{
    // Unlike the static GUI colour, this one belongs to a single element, so the element is passed
    // along.
    VortanCallInternal<GUITexture_INTERNAL_get_color>(this, reinterpret_cast<ColorRGBAf&>(value));
}

void GUITexture::INTERNAL_set_color(Color& value)
{
    VortanCallInternal<GUITexture_INTERNAL_set_color>(this, reinterpret_cast<ColorRGBAf&>(value));
}

Color GUITexture::get_color()
{
    Color value{};
    INTERNAL_get_color(value);
    return value;
}

void GUITexture::set_color(Color value)
{
    INTERNAL_set_color(value);
}

void GUITexture::set_texture(Texture* value)
{
    VortanCallInternal<GUITexture_set_texture>(this, value);
}

GUIElement* GUILayer::HitTest(Vector3 screenPosition)
{
    // The internal call is static and takes the layer as an explicit argument, with this method's
    // copy of the point by reference.
    return INTERNAL_CALL_HitTest(this, screenPosition);
}

GUIElement* GUILayer::INTERNAL_CALL_HitTest(GUILayer* self, Vector3& screenPosition)
{
    // The cast is not checked at run time, so the engine has to return a GUIElement or null.
    return static_cast<GUIElement*>(VortanCallInternal<GUILayer_INTERNAL_CALL_HitTest>(self, reinterpret_cast<Vector3f&>(screenPosition)));
}
} // namespace TavixEngine

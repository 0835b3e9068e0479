// The UI scene test image's layout pieces: a text's font taken from the built-in resources (scene
// data cannot name them), a report of a rect's size and of a text's glyph quads on the screen, and an
// echo of a text drawn straight from the generator's quads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/UI/Core/Text.h"

namespace UiSceneTest
{
using namespace TavixEngine;
using namespace TavixEngine::UI;

constexpr const char* kLayoutImage = "UiSceneTest.dll";

// Gives the text on this object the built-in font, as a new text gets it.
class BuiltinFontUser : public VortanBehaviour
{
    VORTAN_CLASS(BuiltinFontUser, VortanBehaviour)

public:
    void Awake() { VortanNotNull(get_gameObject()->GetComponentOfType<Text>())->Reset(); }
};

// Logs "rect <name> <width> <height> at frame <n>" whenever the rect's size changes, and for a text
// "glyphs <name> <left> <right> <bottom> <top>": its drawn quads' bounds in screen pixels.
class RectReport : public VortanBehaviour
{
    VORTAN_CLASS(RectReport, VortanBehaviour)

public:
    void LateUpdate()
    {
        auto* rect = VortanAs<RectTransform>(get_transform());
        const Vector2 size = rect->get_rect().GetSize();
        if (size.x == m_Last.x && size.y == m_Last.y)
            return;
        m_Last = size;
        char numbers[64];
        std::snprintf(numbers, sizeof(numbers), " %.3f %.3f", static_cast<double>(size.x), static_cast<double>(size.y));
        Say("rect ", numbers);
    }
    // The generator holds the quads of the last canvas build.
    void Update()
    {
        Text* text = get_gameObject()->GetComponentOfType<Text>();
        if (text == nullptr || text->textGenerator == nullptr || m_Reported == Time::get_frameCount())
            return;
        auto* verts = text->textGenerator->get_verts();
        const int32_t drawn = verts->get_Count() - Text::kQuadCorners;
        if (drawn <= 0)
            return;
        m_Reported = Time::get_frameCount();
        const float unitsPerPixel = 1.0f / text->TextPixelsPerUnit();
        float left = std::numeric_limits<float>::max();
        float bottom = left;
        float right = -left;
        float top = -left;
        for (int32_t i = 0; i < drawn; ++i)
        {
            const Vector3 p = verts->get_Item(i).position;
            const Vector3 screen = get_transform()->TransformPoint(Vector3(p.x * unitsPerPixel, p.y * unitsPerPixel, 0.0f));
            left = std::min(left, screen.x);
            right = std::max(right, screen.x);
            bottom = std::min(bottom, screen.y);
            top = std::max(top, screen.y);
        }
        char numbers[96];
        std::snprintf(numbers, sizeof(numbers), " %.3f %.3f %.3f %.3f", static_cast<double>(left), static_cast<double>(right),
                      static_cast<double>(bottom), static_cast<double>(top));
        Say("glyphs ", numbers);
    }
    void Say(const char* what, const char* numbers)
    {
        auto* line = System::Text::StringBuilder::New();
        line->AppendUtf8(what)->Append(get_gameObject()->get_name())->AppendUtf8(numbers);
        line->AppendUtf8(" at frame ")->AppendInt(Time::get_frameCount());
        Debug::Log(line->ToString());
    }

    Vector2 m_Last{-1.0f, -1.0f};
    int32_t m_Reported = -1;
};

// Draws the engine generator's own quads for a text's string and settings, in canvas units, with the
// text's material and font texture, on this object's canvas renderer: what the text's pixels must be.
class GlyphEcho : public VortanBehaviour
{
    VORTAN_CLASS(GlyphEcho, VortanBehaviour)

public:
    void LateUpdate()
    {
        if (!Object::IsAlive(source) || !Object::IsAlive(source->GetFont()))
            return;
        if (m_Generator == nullptr)
        {
            m_Generator = VortanNew<TextGenerator>();
            m_Mesh = VortanNew<Mesh>();
            m_Helper = VortanNew<VertexHelper>();
        }
        const TextGenerationSettings settings = source->BuildGeneratorSettings(source->GetRectTransform()->get_rect().GetSize());
        m_Generator->Populate(source->GetContent(), settings);
        auto* verts = m_Generator->get_verts();
        const float unitsPerPixel = 1.0f / source->TextPixelsPerUnit();
        auto* quad = System::ArrayOf<UIVertex>::New(Text::kQuadCorners);
        m_Helper->Clear();
        for (int32_t i = 0; i + Text::kQuadCorners < verts->get_Count(); ++i)
        {
            UIVertex vertex = verts->get_Item(i);
            vertex.position = Vector3(vertex.position.x * unitsPerPixel, vertex.position.y * unitsPerPixel, 0.0f);
            quad->Data()[i % Text::kQuadCorners] = vertex;
            if (i % Text::kQuadCorners == Text::kQuadCorners - 1)
                m_Helper->AppendQuad(quad);
        }
        m_Helper->WriteToMesh(m_Mesh);
        CanvasRenderer* renderer = get_gameObject()->GetComponentOfType<CanvasRenderer>();
        renderer->SetMesh(m_Mesh);
        renderer->set_materialCount(1);
        renderer->SetMaterial(VortanCallVirtual<&Graphic::GetRenderMaterial>(source), 0);
        renderer->SetTexture(VortanCallVirtual<&Graphic::GetMainTexture>(source));
    }

    Text* source = nullptr;
    TextGenerator* m_Generator = nullptr;
    Mesh* m_Mesh = nullptr;
    VertexHelper* m_Helper = nullptr;
};
} // namespace UiSceneTest

using namespace UiSceneTest;

VORTAN_CLASS_BEGIN(BuiltinFontUser, kLayoutImage, "UiSceneTest", "BuiltinFontUser", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RectReport, kLayoutImage, "UiSceneTest", "RectReport", kVortanTypeAttrPublic)
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GlyphEcho, kLayoutImage, "UiSceneTest", "GlyphEcho", kVortanTypeAttrPublic)
    VORTAN_FIELD(source, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Generator, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Mesh, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Helper, kVortanFieldAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

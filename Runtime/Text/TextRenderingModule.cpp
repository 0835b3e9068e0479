// The text rendering module: the engine's text rendering interface and the text-mesh hooks while
// it is up.
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
// The engine's text rendering interface while the module is up.
class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    // These calls take the font, generator or text from the caller and keep no state of their own.
    int32_t FitCharactersInWidth(TextRendering::Font& font, const uint16_t* chars, int count, int size, uint32_t style,
                                 float width) override
    {
        return font.FitCharactersInWidth(chars, count, size, style, width);
    }
    TextRendering::TextMeshGenerator* GetTextMeshGenerator(const uint16_t* text, int length, TextRendering::Font* font, int anchor,
                                                           int alignment, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                                           int fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                                           float pixelsPerUnit, int style) override
    {
        // The TextRendering:: prefix is required: without it the name would resolve to this member
        // and the call would recurse without end. FlushTextMeshGenerators below needs its prefix
        // for the same reason.
        return TextRendering::GetTextMeshGenerator(text, length, font, anchor, alignment, richText, pixelCorrect, color, fontSize,
                                                   wrapWidth, tabSize, lineSpacing, pixelsPerUnit, style);
    }
    Vector2f GetCursorPosition(const TextRendering::TextMeshGenerator& generator, const Rectf& rect, int index) override
    {
        return generator.GetCursorPosition(rect, index);
    }
    int GetCursorIndex(const TextRendering::TextMeshGenerator& generator, const Rectf& rect, const Vector2f& point) override
    {
        return generator.GetCursorIndex(rect, point);
    }
    void FlushTextMeshGenerators() override { TextRendering::FlushTextMeshGenerators(); }
};

// Also installs the per-frame release of cached text meshes and their flushes.
void InitializeTextRendering()
{
    // The interface is published before the hooks go in, and CleanupTextRendering undoes the two
    // in the opposite order.
    SetTextRenderingInterface(TAVIX_NEW(TextRenderingModule, MemoryLabel::Font));
    TextRendering::InstallTextMeshGeneratorHooks();
}

void CleanupTextRendering()
{
    TextRendering::UninstallTextMeshGeneratorHooks();
    TextRendering::ITextRendering* module = GetTextRenderingInterface();
    // The pointer is fetched first because it could not be read back once the interface is
    // cleared. Clearing comes before the delete so that GetTextRenderingInterface does not return
    // a destroyed object.
    SetTextRenderingInterface(nullptr);
    // Null means no module was published and there is nothing to free. The cast restores the type
    // allocated in InitializeTextRendering, so type and label match the allocation.
    if (module != nullptr)
        TAVIX_DELETE(static_cast<TextRenderingModule*>(module), MemoryLabel::Font);
}
} // namespace

// Only hands over the callbacks: the interface object does not exist until InitializeTextRendering
// runs.
void RegisterModule_TextRendering(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeTextRendering, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupTextRendering, nullptr, nullptr);
}

#include "Runtime/Vortan/ModuleCallbacks.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/ImmediateGui/IMGUIModule.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/StaticObjectHolder.h"

namespace
{
StaticObjectHolder g_ModuleCallbacksHolder = MakeStaticObjectHolder<ModuleCallbacks>(MemoryLabel::Manager);

struct ModuleCallbacksSetUp
{
    ModuleCallbacksSetUp()
    {
        g_ModuleCallbacksHolder.SetUp("Modules", "ModuleCallbacks", kStaticObjectCreateOnFirstAccess, 0);
    }
} s_ModuleCallbacksSetUp;

void DoNothing()
{
}

// Modules whose subsystem is not part of the engine yet, and the ones that never need a step.
void RegisterPlainModule(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&DoNothing, nullptr, nullptr);
    callbacks.cleanup.Register(&DoNothing, nullptr, nullptr);
}

// --- Text rendering ---------------------------------------------------------------------------------
// The engine's text rendering interface while the module is up.
class TextRenderingModule : public TextRendering::ITextRendering
{
public:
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
    SetTextRenderingInterface(TAVIX_NEW(TextRenderingModule, MemoryLabel::Font));
    TextRendering::InstallTextMeshGeneratorHooks();
}

void CleanupTextRendering()
{
    TextRendering::UninstallTextMeshGeneratorHooks();
    TextRendering::ITextRendering* module = GetTextRenderingInterface();
    SetTextRenderingInterface(nullptr);
    if (module != nullptr)
        TAVIX_DELETE(static_cast<TextRenderingModule*>(module), MemoryLabel::Font);
}

void RegisterModule_TextRendering(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeTextRendering, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupTextRendering, nullptr, nullptr);
}

// --- Immediate-mode GUI -----------------------------------------------------------------------------
// The module itself lives with the immediate-mode GUI (Runtime/ImmediateGui/IMGUIModule).

void RegisterModule_IMGUI(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&InitializeIMGUI, nullptr, nullptr);
    callbacks.cleanup.Register(&CleanupIMGUI, nullptr, nullptr);
}

// Script fields move through the JSON back-ends with lists that every class's cache builds.
void RegisterModule_JSONSerialize(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&RegisterJsonScriptFieldBuilders, nullptr, nullptr);
    callbacks.cleanup.Register(&UnregisterJsonScriptFieldBuilders, nullptr, nullptr);
}

} // namespace

// The audio module registers itself (Runtime/Audio/AudioModule.cpp).
void RegisterModule_Audio(ModuleCallbacks& callbacks);

namespace
{
#define TAVIX_PLAIN_MODULE(Name) \
    [[maybe_unused]] void RegisterModule_##Name(ModuleCallbacks& callbacks) { RegisterPlainModule(callbacks); }
TAVIX_PLAIN_MODULE(CloudWebServices)
TAVIX_PLAIN_MODULE(UI)
TAVIX_PLAIN_MODULE(Analytics)
TAVIX_PLAIN_MODULE(Connect)
#undef TAVIX_PLAIN_MODULE
} // namespace

void* ModulePassThrough(void* argument)
{
    return argument;
}

ModuleCallbacks& GetModuleCallbacks()
{
    return *static_cast<ModuleCallbacks*>(g_ModuleCallbacksHolder.GetOrCreate());
}

void RegisterStaticModules(ModuleCallbacks& callbacks)
{
#define TAVIX_REGISTER_MODULE(Name) RegisterModule_##Name(callbacks);
    TAVIX_STATIC_MODULES(TAVIX_REGISTER_MODULE)
#undef TAVIX_REGISTER_MODULE
}

void InitializeModules(ModuleCallbacks& callbacks)
{
    if (callbacks.initialized)
        return;
    RegisterStaticModules(callbacks);
    RunInitCallbacks();
    callbacks.afterRegistration.Invoke(&callbacks);
    callbacks.initialized = true;
}

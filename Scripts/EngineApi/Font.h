#pragma once

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace TavixEngine
{
// The script side of a font asset: the engine's calls and the rebuild notification the engine sends
// after the font's texture was rebuilt. The rest of the class arrives with the script API.
class Font : public Object
{
    VORTAN_CLASS(Font, Object)

public:
    Object* get_material();
    bool HasCharacter(char16_t c);
    bool get_dynamic();
    int32_t get_fontSize();

    // Called by the engine once per rebuild of the font's texture: runs the font's callback.
    static void InvokeTextureRebuilt_Internal(Font* font);

    System::Action* m_FontTextureRebuildCallback = nullptr;
};
} // namespace TavixEngine

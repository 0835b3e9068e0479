/*
 * Publishes UiInputSource to the script runtime under its managed name. The method bodies are
 * inline in the class; this table gives each one the slot flag, which lets a managed subclass
 * supply its own version.
 */
#include "Scripts/UI/EventSystem/UiInputSource.h"

#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(UiInputSource, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiInputSource", kVortanTypeAttrPublic)
    constexpr uint32_t kProperty = kVortanMethodSlot | kVortanMethodAttrSpecialName;
    // Property accessors carry the special-name flag on top of the slot flag; ordinary methods
    // such as GetTouch take the slot flag alone.
    VORTAN_METHOD(get_compositionString, kProperty);
    VORTAN_METHOD(get_imeCompositionMode, kProperty);
    VORTAN_METHOD(set_imeCompositionMode, kProperty);
    VORTAN_METHOD(get_compositionCursorPos, kProperty);
    VORTAN_METHOD(set_compositionCursorPos, kProperty);
    VORTAN_METHOD(get_mousePresent, kProperty);
    VORTAN_METHOD(GetMouseButtonDown, kVortanMethodSlot);
    VORTAN_METHOD(GetMouseButtonUp, kVortanMethodSlot);
    VORTAN_METHOD(GetMouseButton, kVortanMethodSlot);
    VORTAN_METHOD(get_mousePosition, kProperty);
    VORTAN_METHOD(get_mouseScrollDelta, kProperty);
    VORTAN_METHOD(get_touchSupported, kProperty);
    VORTAN_METHOD(get_touchCount, kProperty);
    VORTAN_METHOD(GetTouch, kVortanMethodSlot);
    VORTAN_METHOD(GetAxisRaw, kVortanMethodSlot);
    VORTAN_METHOD(GetButtonDown, kVortanMethodSlot);
VORTAN_CLASS_END()

#include "Scripts/UI/EventSystem/UiInputSource.h"

#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::EventSystems;

VORTAN_CLASS_BEGIN(UiInputSource, TavixEngine::UI::kImage, "TavixEngine.EventSystems", "UiInputSource", kVortanTypeAttrPublic)
    constexpr uint32_t kProperty = kVortanMethodAttrPublic | kVortanMethodAttrVirtual | kVortanMethodAttrSpecialName;
    constexpr uint32_t kCall = kVortanMethodAttrPublic | kVortanMethodAttrVirtual;
    VORTAN_METHOD(get_compositionString, kProperty);
    VORTAN_METHOD(get_imeCompositionMode, kProperty);
    VORTAN_METHOD(set_imeCompositionMode, kProperty);
    VORTAN_METHOD(get_compositionCursorPos, kProperty);
    VORTAN_METHOD(set_compositionCursorPos, kProperty);
    VORTAN_METHOD(get_mousePresent, kProperty);
    VORTAN_METHOD(GetMouseButtonDown, kCall);
    VORTAN_METHOD(GetMouseButtonUp, kCall);
    VORTAN_METHOD(GetMouseButton, kCall);
    VORTAN_METHOD(get_mousePosition, kProperty);
    VORTAN_METHOD(get_mouseScrollDelta, kProperty);
    VORTAN_METHOD(get_touchSupported, kProperty);
    VORTAN_METHOD(get_touchCount, kProperty);
    VORTAN_METHOD(GetTouch, kCall);
    VORTAN_METHOD(GetAxisRaw, kCall);
    VORTAN_METHOD(GetButtonDown, kCall);
VORTAN_CLASS_END()

#pragma once

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Sprite.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Core/Text.h"

namespace TavixEngine::UI
{
// Builds ready-to-use control hierarchies at run time; each builder returns the root, unparented.
class StandardControlFactory : public System::Object
{
    VORTAN_CLASS(StandardControlFactory, System::Object)

public:
    // The sprites the controls draw with; any may be absent.
    struct Resources
    {
        VORTAN_STRUCT(Resources)

        Sprite* standard = nullptr;
        Sprite* backdrop = nullptr;
        Sprite* entryBox = nullptr;
        Sprite* thumb = nullptr;
        Sprite* tick = nullptr;
        Sprite* arrow = nullptr;
        Sprite* clipShape = nullptr;
    };

    static inline const Vector2 thickSize{160.0f, 30.0f};
    static inline const Vector2 thinSize{160.0f, 20.0f};
    static inline const Vector2 pictureSize{100.0f, 100.0f};
    static inline const Vector2 scrollViewSize{200.0f, 200.0f};
    static inline const Color controlColour{1.0f, 1.0f, 1.0f, 1.0f};
    static inline const Color panelColour{1.0f, 1.0f, 1.0f, 0.392f};
    static inline const Color labelColour{50.0f / 255.0f, 50.0f / 255.0f, 50.0f / 255.0f, 1.0f};

    static GameObject* MakePanel(Resources resources);
    static GameObject* MakeButton(Resources resources);
    static GameObject* MakeText();
    static GameObject* MakeImage();
    static GameObject* MakeRawImage();
    static GameObject* MakeSlider(Resources resources);
    static GameObject* MakeScrollbar(Resources resources);
    static GameObject* MakeToggle(Resources resources);
    static GameObject* MakeInputField(Resources resources);
    static GameObject* MakeDropdown(Resources resources);
    static GameObject* MakeScrollView(Resources resources);

    static GameObject* MakeRootElement(System::String* name, Vector2 size);
    static GameObject* MakeChildElement(System::String* name, GameObject* parent);
    static void AttachUnder(GameObject* child, GameObject* parent);
    static void ApplyLayerToTree(GameObject* object, int32_t layer);
    static void ApplyTextDefaults(Text* text);
    // Leaves the control's colour set as it is: the greys it would compute are not settled as wanted.
    static void ApplyTransitionGreys(Selectable* selectable) { (void)selectable; }
};
} // namespace TavixEngine::UI

/*
 * Makes the linker keep the classes of the UI framework in the program. Each class registers
 * itself from its own source file, so it may happen that no other code refers to that file; a
 * linker may then leave the file out, and its registration with it. LinkUiFramework breaks this by
 * calling StaticClass on a class from each listed unit, which is why the headers of the controls,
 * drawables, event system and layout are all included here. Nothing is done with the class
 * pointers it collects.
 */
#include "Scripts/UI/UiImage.h"

#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/Core/GraphicRaycaster.h"
#include "Scripts/UI/Core/Image.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/MaskAwareGraphic.h"
#include "Scripts/UI/Core/MeshEffects.h"
#include "Scripts/UI/Core/RawImage.h"
#include "Scripts/UI/Core/RectClipping.h"
#include "Scripts/UI/Core/StencilMaterialCache.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Core/ValueTweens.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Scrollbar.h"
#include "Scripts/UI/Controls/Selectable.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Scripts/UI/Controls/StandardControlFactory.h"
#include "Scripts/UI/Controls/Toggle.h"

#include "Scripts/UI/EventSystem/EventReceivers.h"
#include "Scripts/UI/EventSystem/EventRecords.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/EventTrigger.h"
#include "Scripts/UI/EventSystem/PhysicsRaycasters.h"
#include "Scripts/UI/EventSystem/PointerInputModuleBase.h"
#include "Scripts/UI/EventSystem/StandaloneInputModule.h"
#include "Scripts/UI/EventSystem/TouchInputModule.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"
#include "Scripts/UI/EventSystem/UiInputModuleBase.h"
#include "Scripts/UI/EventSystem/UiInputSource.h"
#include "Scripts/UI/EventSystem/UiRaycasterBase.h"
#include "Scripts/UI/Layout/CanvasScaler.h"
#include "Scripts/UI/Layout/GridLayoutGroup.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutFitters.h"
#include "Scripts/UI/Layout/LayoutGroup.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/PhysicsQueryCache.h"

// The table is filled on the first call; as a static it is not built again later. Its elements are
// volatile, so the compiler has to carry out the stores and cannot drop the table together with
// the calls that fill it. The list goes by source unit, not by class: LayoutRebuildJob is named,
// while LayoutQuery and LayoutOptOut from the same header are not. A new source file that
// registers classes needs its header above and one of its classes here. The cast to void just
// keeps the compiler from reporting an unused variable.
void TavixEngine::UI::LinkUiFramework()
{
    using namespace TavixEngine::EventSystems;
    using namespace TavixEngine::UI;
    // One reference per registering unit of the image, so that the linker keeps every class.
    static const VortanClass* volatile s_Units[] = {
        UiBehaviourBase::StaticClass(),
        RaycastResult::StaticClass(),
        UiEventReceiver::StaticClass(),
        UiEventDispatch::StaticClass(),
        UiRaycasterBase::StaticClass(),
        UiInputSource::StaticClass(),
        UiInputModuleBase::StaticClass(),
        EventSystem::StaticClass(),
        CanvasRebuildQueue::StaticClass(),
        VertexHelper::StaticClass(),
        ColorTween::StaticClass(),
        LayoutRebuildJob::StaticClass(),
        LayoutElement::StaticClass(),
        Graphic::StaticClass(),
        GraphicRaycaster::StaticClass(),
        RectMask2D::StaticClass(),
        MaskAwareGraphic::StaticClass(),
        Mask::StaticClass(),
        StencilMaterialCache::StaticClass(),
        PhysicsQueryCache::StaticClass(),
        PhysicsRaycaster::StaticClass(),
        PointerInputModuleBase::StaticClass(),
        StandaloneInputModule::StaticClass(),
        TouchInputModule::StaticClass(),
        EventTrigger::StaticClass(),
        Image::StaticClass(),
        Text::StaticClass(),
        RawImage::StaticClass(),
        BaseMeshEffect::StaticClass(),
        LayoutGroupBase::StaticClass(),
        GridLayoutGroup::StaticClass(),
        CanvasScaler::StaticClass(),
        ContentSizeFitter::StaticClass(),
        Selectable::StaticClass(),
        Button::StaticClass(),
        Toggle::StaticClass(),
        TrackRules::StaticClass(),
        Slider::StaticClass(),
        Scrollbar::StaticClass(),
        ScrollRect::StaticClass(),
        InputField::StaticClass(),
        Dropdown::StaticClass(),
        StandardControlFactory::StaticClass(),
    };
    (void)s_Units;
}

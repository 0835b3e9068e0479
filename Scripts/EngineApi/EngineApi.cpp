#include "Scripts/EngineApi/EngineApi.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/StringFormatter.h"
#include "Scripts/EngineApi/TavixException.h"
#include "Scripts/EngineApi/UrlHelper.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Analytics.h"
#include "Scripts/EngineApi/AnalyticsTracker.h"
#include "Scripts/EngineApi/RemoteSettings.h"
#include "Scripts/EngineApi/Font.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Physics.h"
#include "Scripts/EngineApi/Physics2D.h"
#include "Scripts/EngineApi/Plane.h"
#include "Scripts/EngineApi/Collision.h"
#include "Scripts/EngineApi/Sprite.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/TextGenerator.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ISerializationCallbackReceiver.h"
#include "Scripts/EngineApi/Keyframe.h"
#include "Scripts/EngineApi/ValueWrappers.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Playables.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Event.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/GUILayoutTree.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/GUIUtility.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Events/UiDispatchGenerics.h"
#include "Scripts/EngineApi/Rendering/CullingGroup.h"
#include "Scripts/EngineApi/Rendering/Display.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"
#include "Scripts/EngineApi/SocialPlatforms/Social.h"
#include "Scripts/EngineApi/iOS/Notifications.h"
#include "Scripts/EngineApi/Network.h"

using namespace TavixEngine;

VORTAN_CLASS_BEGIN(TavixEngine::SerializeField, kImage, "TavixEngine", "SerializeField", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::SerializePrivateVariables, kImage, "TavixEngine", "SerializePrivateVariables",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::DefaultExecutionOrder, kImage, "TavixEngine", "DefaultExecutionOrder",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(order, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_order, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Serialization::FormerlySerializedAsAttribute, kImage, "TavixEngine.Serialization",
                   "FormerlySerializedAsAttribute", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_oldName, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetOldName, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TavixEngine::LinkEngineApi()
{
    // One reference per registering unit of the image, so that the linker keeps every class.
    static const VortanClass* volatile s_Units[] = {
        Object::StaticClass(),
        Vector2::StaticClass(),
        Vector3::StaticClass(),
        Vector4::StaticClass(),
        Quaternion::StaticClass(),
        Matrix4x4::StaticClass(),
        Mathf::StaticClass(),
        Random::StaticClass(),
        FloatLimits::StaticClass(),
        Color::StaticClass(),
        Color32::StaticClass(),
        LayerMask::StaticClass(),
        Rect::StaticClass(),
        Ray::StaticClass(),
        Bounds::StaticClass(),
        UIVertex::StaticClass(),
        StringFormatter::StaticClass(),
        TavixException::StaticClass(),
        UrlHelper::StaticClass(),
        Font::StaticClass(),
        Mesh::StaticClass(),
        Material::StaticClass(),
        Camera::StaticClass(),
        Renderer::StaticClass(),
        Graphics::StaticClass(),
        SendMouseEvents::StaticClass(),
        Texture2D::StaticClass(),
        Sprite::StaticClass(),
        Canvas::StaticClass(),
        RemoteSettings::StaticClass(),
        Analytics::CustomEventData::StaticClass(),
        Analytics::AnalyticsTracker::StaticClass(),
        CanvasRenderer::StaticClass(),
        RectTransformUtility::StaticClass(),
        TextGenerator::StaticClass(),
        PropertyAttribute::StaticClass(),
        ISerializationCallbackReceiver::StaticClass(),
        Keyframe::StaticClass(),
        AnimationCurve::StaticClass(),
        Gradient::StaticClass(),
        RectOffset::StaticClass(),
        GUIStyle::StaticClass(),
        Event::StaticClass(),
        GUISkin::StaticClass(),
        GUI::StaticClass(),
        GUIUtility::StaticClass(),
        GUILayoutItem::StaticClass(),
        GUILayoutUtility::StaticClass(),
        SetupCoroutine::StaticClass(),
        Component::StaticClass(),
        GameObject::StaticClass(),
        Transform::StaticClass(),
        VortanBehaviour::StaticClass(),
        AttributeHelperEngine::StaticClass(),
        StackTraceUtility::StaticClass(),
        Debug::StaticClass(),
        Input::StaticClass(),
        Application::StaticClass(),
        PlayerPrefs::StaticClass(),
        Events::ScriptEvent::StaticClass(),
        UI::UiEventRecordBase::StaticClass(),
        CullingGroup::StaticClass(),
        Display::StaticClass(),
        ComponentMenuAttribute::StaticClass(),
        Physics::StaticClass(),
        Rigidbody::StaticClass(),
        Plane::StaticClass(),
        Collision::StaticClass(),
        Physics2D::StaticClass(),
        Animation::StaticClass(),
        Experimental::Director::Playable::StaticClass(),
        AudioSource::StaticClass(),
        Social::StaticClass(),
        SocialPlatforms::Achievement::StaticClass(),
        SocialPlatforms::GameCenter::GameCenterPlatform::StaticClass(),
        iOS::LocalNotification::StaticClass(),
        BitStream::StaticClass(),
    };
    (void)s_Units;
}

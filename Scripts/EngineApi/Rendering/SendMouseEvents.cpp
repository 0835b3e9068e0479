/*
 * Finds what lies under the pointer and turns changes since the previous dispatch into messages to
 * game objects. DoSendMouseEvents empties currentHit, lets HitTestCamera fill its slots camera by
 * camera, then hands each slot to SendEvents. SendEvents weighs the slot against mouseDownHit for
 * the button messages and against lastHit for the hover messages, and stores it in lastHit for the
 * next dispatch. The slots are independent, so one dispatch can message a GUI element, a 3D object
 * and a 2D object. SetMouseMoved makes the next dispatch skip the camera search.
 */
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"

#include <cmath>
#include <limits>

#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"

using namespace TavixEngine;
using HitInfo = SendMouseEvents::HitInfo;

namespace
{
constexpr VortanMarshalRefusalText kHitInfoRefusal{"target", "HitInfo", true};
constexpr int32_t kLeftButton = 0;
constexpr int32_t kGuiSlot = 0;
constexpr int32_t kPhysicsSlot = 1;
constexpr int32_t kPhysics2DSlot = 2;

// The message names as managed strings, made once (static data is scanned by the collector).
struct MessageNames
{
    System::String* press = System::String::New(SendMouseEvents::kPressMessage);
    System::String* drag = System::String::New(SendMouseEvents::kDragMessage);
    System::String* click = System::String::New(SendMouseEvents::kClickMessage);
    System::String* release = System::String::New(SendMouseEvents::kReleaseMessage);
    System::String* enter = System::String::New(SendMouseEvents::kEnterMessage);
    System::String* over = System::String::New(SendMouseEvents::kOverMessage);
    System::String* exit = System::String::New(SendMouseEvents::kExitMessage);
};

const MessageNames& Names()
{
    // Built on the first call and not during static initialisation, so no managed string is needed
    // before the first dispatch.
    static const MessageNames s_Names;
    return s_Names;
}

System::ArrayOf<HitInfo>* NewEmptyHits()
{
    return System::ArrayOf<HitInfo>::New(SendMouseEvents::kSlotCount);
}

bool ClearsWhenNothingIsHit(CameraClearFlags flags)
{
    // A camera that clears the colour paints over what earlier cameras drew, so its miss also
    // hides their hit. With other flags the earlier picture stays visible and the earlier hit
    // stands.
    return flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor;
}
} // namespace

bool SendMouseEvents::mouseUsed = false;
System::ArrayOf<HitInfo>* SendMouseEvents::lastHit = nullptr;
System::ArrayOf<HitInfo>* SendMouseEvents::mouseDownHit = nullptr;
System::ArrayOf<HitInfo>* SendMouseEvents::currentHit = nullptr;
System::ArrayOf<Camera*>* SendMouseEvents::cameras = nullptr;

VORTAN_CLASS_BEGIN(TavixEngine::SendMouseEvents, kImage, "TavixEngine", "SendMouseEvents", kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(mouseUsed, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(lastHit, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(mouseDownHit, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(currentHit, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(cameras, kVortanFieldAttrPrivate);
    VORTAN_METHOD(SetMouseMoved, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(DoSendMouseEvents, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(SendEvents, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(SendMouseEvents::HitInfo, SendMouseEvents, "HitInfo", kVortanTypeAttrNestedPrivate | kVortanTypeAttrSealed)
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_FIELD(camera, kVortanFieldAttrPublic);
    VORTAN_METHOD(SendMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(Compare, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kHitInfoRefusal>);
VORTAN_CLASS_END()

// --- HitInfo ----------------------------------------------------------------------------------------
void HitInfo::SendMessage(System::String* name)
{
    // DontRequireReceiver: an object under the pointer need not have a script that handles the
    // message.
    VortanNotNull(target)->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

bool HitInfo::IsHit() const
{
    // Records outlive the dispatch that made them, and the object or camera may be destroyed
    // meanwhile, so a non-null pointer is not enough.
    return TavixEngine::Object::IsAlive(target) && TavixEngine::Object::IsAlive(camera);
}

bool HitInfo::Compare(HitInfo a, HitInfo b)
{
    // Two empty records are equal, so an unchanged miss sends nothing. The same object seen
    // through another camera counts as a different hit and gets exit, then enter.
    return TavixEngine::Object::Equal(a.target, b.target) && TavixEngine::Object::Equal(a.camera, b.camera);
}

// --- The dispatch -----------------------------------------------------------------------------------
void SendMouseEvents::EnsureInitialized()
{
    // The class initialiser: three empty records per array.
    if (lastHit != nullptr)
        return;
    lastHit = NewEmptyHits();
    mouseDownHit = NewEmptyHits();
    currentHit = NewEmptyHits();
}

void SendMouseEvents::SetMouseMoved()
{
    mouseUsed = true;
}

void SendMouseEvents::HitTestCamera(Camera* camera, Vector3 mousePosition)
{
    // Without a live layer the slot keeps an earlier camera's element. With one, a miss empties it
    // whatever the clear flags are.
    if (GUILayer* layer = camera->GetComponentOfType<GUILayer>(); TavixEngine::Object::IsAlive(layer))
    {
        GUIElement* element = layer->HitTest(mousePosition);
        (*currentHit)[kGuiSlot] = TavixEngine::Object::IsAlive(element) ? HitInfo{element->get_gameObject(), camera} : HitInfo{};
    }
    // Leaves both physics slots as earlier cameras set them, even if this camera clears the
    // screen.
    if (camera->get_eventMask() == 0)
        return;

    const TavixEngine::Ray ray = camera->ScreenPointToRay(mousePosition);
    const float dz = ray.GetDirection().z;
    // Stretches the clip depth along the slanted ray: near 1, far 101 and dz -0.5 give 100 / -0.5
    // = -200, which fabs turns into 200. A dz close to zero takes infinity instead of a division.
    const float distance = Mathf::Approximately(0.0f, dz) ? std::numeric_limits<float>::infinity()
                                                            : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / dz);

    // A layer must be in both masks: culling 0b0110 and event 0b0011 leave only 0b0010.
    GameObject* hit3D = camera->RaycastTry(ray, distance, camera->get_cullingMask() & camera->get_eventMask());
    if (hit3D != nullptr)
        (*currentHit)[kPhysicsSlot] = HitInfo{hit3D, camera};
    else if (ClearsWhenNothingIsHit(camera->get_clearFlags()))
        (*currentHit)[kPhysicsSlot] = HitInfo{};

    GameObject* hit2D = camera->RaycastTry2D(ray, distance, camera->get_cullingMask() & camera->get_eventMask());
    if (hit2D != nullptr)
        (*currentHit)[kPhysics2DSlot] = HitInfo{hit2D, camera};
    else if (ClearsWhenNothingIsHit(camera->get_clearFlags()))
        (*currentHit)[kPhysics2DSlot] = HitInfo{};
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRenderTextureCameras)
{
    EnsureInitialized();
    const Vector3 mousePosition = Input::get_mousePosition();
    const int32_t count = Camera::get_allCamerasCount();
    // The array is kept between dispatches and replaced only when the number of cameras changes.
    if (cameras == nullptr || static_cast<int32_t>(cameras->Length()) != count)
        cameras = System::ArrayOf<Camera*>::New(count);
    Camera::GetAllCameras(cameras);

    // A slot that no camera writes must read as a miss, not as the hit of the previous dispatch.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        (*currentHit)[slot] = HitInfo{};

    if (!mouseUsed)
    {
        for (int32_t i = 0; i < static_cast<int32_t>(cameras->Length()); ++i)
        {
            Camera* camera = (*cameras)[i];
            if (!TavixEngine::Object::IsAlive(camera))
                continue;
            if (skipRenderTextureCameras != 0 && TavixEngine::Object::IsAlive(camera->get_targetTexture()))
                continue;
            if (!camera->get_pixelRect().Contains(mousePosition))
                continue;
            // Later cameras overwrite the slots of earlier ones, so the order of the array decides
            // which hit wins.
            HitTestCamera(camera, mousePosition);
        }
    }

    // Runs even when the search was skipped: the empty slots then send exit to hovered objects and
    // still allow drag and release.
    for (int32_t slot = 0; slot < static_cast<int32_t>(currentHit->Length()); ++slot)
        SendEvents(slot, (*currentHit)[slot]);
    mouseUsed = false;
}

void SendMouseEvents::SendEvents(int32_t slot, HitInfo hit)
{
    EnsureInitialized();
    const MessageNames& names = Names();
    const bool down = Input::GetMouseButtonDown(kLeftButton);
    const bool held = Input::GetMouseButton(kLeftButton);
    HitInfo& pressed = (*mouseDownHit)[slot];

    // The frame of a press reports the button as both down and held, so down is tested first;
    // otherwise the press would be taken for a drag.
    if (down)
    {
        if (hit.IsHit())
        {
            pressed = hit;
            pressed.SendMessage(names.press);
        }
    }
    else if (held)
    {
        // Drag goes to the object that took the press, wherever the pointer is now.
        if (pressed.IsHit())
            pressed.SendMessage(names.drag);
    }
    else if (pressed.IsHit())
    {
        // Click needs the release to fall on the pressed object through the same camera, and comes
        // before the release message.
        if (HitInfo::Compare(hit, pressed))
            pressed.SendMessage(names.click);
        pressed.SendMessage(names.release);
        pressed = HitInfo{};
    }

    HitInfo& last = (*lastHit)[slot];
    if (HitInfo::Compare(hit, last))
    {
        if (hit.IsHit())
            hit.SendMessage(names.over);
    }
    else
    {
        // Exit to the old object precedes enter to the new one.
        if (last.IsHit())
            last.SendMessage(names.exit);
        if (hit.IsHit())
        {
            hit.SendMessage(names.enter);
            hit.SendMessage(names.over);
        }
    }
    (*lastHit)[slot] = hit;
}

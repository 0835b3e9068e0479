#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/GameObject.h"

// Pointer state to game objects: each frame the engine calls DoSendMouseEvents, which finds through
// every camera the GUI element (slot 0), the 3D collider (slot 1) and the 2D collider (slot 2) under the
// pointer and sends the press, drag, click, release, enter, over and exit messages by name.
namespace TavixEngine
{
class SendMouseEvents : public System::Object
{
    VORTAN_CLASS(SendMouseEvents, System::Object)

public:
    static constexpr int32_t kSlotCount = 3;

    // The messages scripts implement to receive pointer events.
    static constexpr const char* kPressMessage = "OnMouseDown";
    static constexpr const char* kDragMessage = "OnMouseDrag";
    static constexpr const char* kClickMessage = "OnMouseUpAsButton";
    static constexpr const char* kReleaseMessage = "OnMouseUp";
    static constexpr const char* kEnterMessage = "OnMouseEnter";
    static constexpr const char* kOverMessage = "OnMouseOver";
    static constexpr const char* kExitMessage = "OnMouseExit";

    // One slot's hit: the object and the camera it was hit through. Cannot be marshalled.
    struct HitInfo
    {
        VORTAN_STRUCT(HitInfo)

        void SendMessage(System::String* name);
        // Both alive.
        bool IsHit() const;
        static bool Compare(HitInfo a, HitInfo b);

        GameObject* target = nullptr;
        Camera* camera = nullptr;
    };

    // Called by the engine.
    static void SetMouseMoved();
    static void DoSendMouseEvents(int32_t skipRenderTextureCameras);
    static void SendEvents(int32_t slot, HitInfo hit);

    static bool mouseUsed;
    static System::ArrayOf<HitInfo>* lastHit;
    static System::ArrayOf<HitInfo>* mouseDownHit;
    static System::ArrayOf<HitInfo>* currentHit;
    static System::ArrayOf<Camera*>* cameras;

private:
    static void EnsureInitialized();
    static void HitTestCamera(Camera* camera, Vector3 mousePosition);
};
} // namespace TavixEngine

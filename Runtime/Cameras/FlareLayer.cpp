/*
 * Adds the camera beside this layer to the flare manager when the layer registers and removes it
 * when it unregisters; without a game object or a camera, both calls do nothing.
 */
#include "Runtime/Cameras/FlareLayer.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/FlareManager.h"
#include "Runtime/Objects/GameObject.h"

TAVIX_IMPLEMENT_OBJECT(FlareLayer, 124)

void FlareLayer::RegisterWithUpdateManager()
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        if (Camera* camera = gameObject->GetComponent<Camera>())
            GetFlareManager().AddCamera(*camera);
    }
}

void FlareLayer::UnregisterFromUpdateManager()
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        if (Camera* camera = gameObject->GetComponent<Camera>())
            GetFlareManager().RemoveCamera(*camera);
    }
}

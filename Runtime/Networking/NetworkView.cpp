#include "Runtime/Networking/NetworkView.h"

#include "Runtime/Networking/NetworkLog.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"

TAVIX_IMPLEMENT_OBJECT(NetworkView, 148)

void NetworkView::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->AddToAllViews(*this);
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        SetupSceneViewID();
}

void NetworkView::CleanupBeforeDestroy()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveNetworkView(*this);
    Super::CleanupBeforeDestroy();
}

void NetworkView::RegisterWithUpdateManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->AddNetworkView(*this, m_StateSynchronization != StateSyncOff);
}

void NetworkView::UnregisterFromUpdateManager()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RemoveFromStateLists(*this);
}

void NetworkView::SetupSceneViewID()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (GetGlobalPlayStateFlag() || manager == nullptr)
        return;
    if (m_ViewID.m_LevelPrefix != 0 || m_ViewID.m_ID != 0 || m_ViewID.m_Type != 0)
    {
        m_ViewID = manager->ValidateSceneViewID(*this, m_ViewID);
        return;
    }
    NetworkLogInfo("Allocating scene view ID to new object");
    m_ViewID = manager->NextSceneViewID();
}

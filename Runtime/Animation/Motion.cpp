/*
 * Keeps a motion's user links, forwards messages along them and drops them before the base class
 * cleans up.
 */
#include "Runtime/Animation/Motion.h"

TAVIX_IMPLEMENT_OBJECT(Motion, 207, .isAbstract = true)

void Motion::CleanupBeforeDestroy()
{
    m_Users.Clear();
    Super::CleanupBeforeDestroy();
}

void Motion::AddObjectUser(ObjectUserList& other)
{
    m_Users.AddMutualUser(other);
}

void Motion::NotifyUsers(const EngineMessage& message)
{
    m_Users.SendMessage(message, nullptr);
}

#pragma once

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectUserList.h"

// The base of what an animator state plays. Its users (the controllers that play it) are linked both
// ways, so that a change or the motion's end reaches each of them and either side can let go.
class Motion : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Motion, NamedObject)

public:
    Motion(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Users(this) {}

    void CleanupBeforeDestroy() override;

    virtual float GetAverageDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual Vector3f GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsLegacy() const = 0;
    // Links the motion's users with other, both ways.
    virtual void AddObjectUser(ObjectUserList& other);

    // Sends the message to every user, last linked first.
    void NotifyUsers(const EngineMessage& message);
    ObjectUserList& GetObjectUsers() { return m_Users; }

private:
    ObjectUserList m_Users;
};

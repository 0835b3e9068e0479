#pragma once

#include "Runtime/Foundation/Math/Vector3.h"

// The kit's character-controller records: a controller manager per scene, controllers on kit actors, and
// the callback interfaces controllers report through. No component of the engine moves a controller;
// the manager is kept with its scene.
namespace PhysicsKit
{
class Actor;
class Scene;
class Shape;

class Controller
{
public:
    explicit Controller(Actor* actor) : m_Actor(actor) {}
    Actor* getActor() const { return m_Actor; }
    void* getUserData() const { return m_UserData; }
    void setUserData(void* userData) { m_UserData = userData; }

private:
    Actor* m_Actor;
    void* m_UserData = nullptr;
};

class ControllerManager
{
public:
    Scene& getScene() const { return m_Scene; }
    void release();

private:
    friend ControllerManager* CreateControllerManager(Scene& scene);
    explicit ControllerManager(Scene& scene) : m_Scene(scene) {}
    Scene& m_Scene;
};

ControllerManager* CreateControllerManager(Scene& scene);

// A position in double precision, as controllers keep theirs.
struct ExtendedVec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct ControllerHit
{
    Controller* controller = nullptr;
    ExtendedVec3 worldPos;
    Vector3f worldNormal = Vector3f::zero;
    Vector3f dir = Vector3f::zero;
    float length = 0.0f;
};
struct ControllerShapeHit : ControllerHit
{
    Shape* shape = nullptr;
    Actor* actor = nullptr;
};
struct ControllersHit : ControllerHit
{
    Controller* other = nullptr;
};
struct ControllerObstacleHit : ControllerHit
{
    const void* userData = nullptr;
};

class ControllerFilterCallback
{
public:
    virtual ~ControllerFilterCallback() = default;
    virtual bool filter(const Controller& a, const Controller& b) = 0;
};

class UserControllerHitReport
{
public:
    virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const ControllersHit& hit) = 0;
    virtual void onObstacleHit(const ControllerObstacleHit& hit) = 0;
    virtual ~UserControllerHitReport() = default;
};
} // namespace PhysicsKit

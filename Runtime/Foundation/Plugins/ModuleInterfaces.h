#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"

// The optional modules do not link against each other: each publishes one object implementing its
// interface through a setter when it starts and clears it when it stops. Everyone else reaches the
// module through the getter and treats null as the module being absent, on every call.
// Slots are written on the main thread during start-up and shutdown and read from any thread
// afterwards without a lock. The objects are owned by their modules.

// The interfaces: their operations belong to the modules that implement them.
class Animator;
class IAnimationBinding;
class Matrix4x4f;
class ThreadSharedObject;
struct JobTicket;

// The animation module: bone mapping for skinned meshes on an animator without a transform
// hierarchy, custom animated-property bindings, and the animator's pose fence. Main thread.
class IAnimation
{
public:
    // Skeleton node per bone hash (written up to and with the first -1); false for an animator that
    // keeps its hierarchy (its bones are transforms) and, with an error, when a bone is missing.
    virtual bool MapBonesToSkeleton(Animator* animator, const uint32_t* boneHashes, size_t count, int16_t* outIndices) = 0;
    virtual void RegisterBinding(int32_t classID, int32_t bindingType, IAnimationBinding* binding) = 0;
    // The animator's pose job fence: a skin job that reads the pose stores its own fence there.
    virtual JobTicket* GetAnimatorMember(Animator* animator) = 0;
    virtual ~IAnimation() = 0;
};

// One skinned mesh's bone matrices straight from an animator's pose (label TempJobAlloc, filled by
// the renderer, freed by the job function).
struct AnimatorSkinJob
{
    Animator* animator = nullptr;
    int16_t* boneNodes = nullptr;   // skeleton node per bone, from MapBonesToSkeleton
    int32_t rootNode = 0;           // the renderer's root bone node
    int32_t boneCount = 0;
    ThreadSharedObject* bindPoseOwner = nullptr; // the mesh's shared data with the bind poses, or null
    const Matrix4x4f* bindPoses = nullptr;
    uint8_t worldSpace = 0;         // 1: global matrices; 0: relative to the root node
    Matrix4x4f* outMatrices = nullptr;
};
using AnimatorSkinJobFunction = void (*)(void* job);
// Published by the animation module's start, null before and after.
AnimatorSkinJobFunction GetAnimatorSkinJobFunction();
void SetAnimatorSkinJobFunction(AnimatorSkinJobFunction function);

class Object;
// The legacy animation module's view of a component's states for the network layer. A record is 12 bytes
// in native byte order: enabled (byte 0), padding, weight (float at 4), time (float at 8). Main thread.
class IAnimationStateNetworkProvider
{
public:
    static constexpr int kRecordBytes = 12;
    virtual ~IAnimationStateNetworkProvider() = 0;
    // Builds the component's states; their count.
    virtual int GetStateCount(Object* component) = 0;
    // count records, at most the state count (more are not written).
    virtual void GetStates(Object* component, void* records, int count) = 0;
    virtual void SetStates(Object* component, const void* records, int count) = 0;
};

class AudioClip;
class AudioCustomFilter;
class VortanBehaviour;
namespace AudioKit
{
class DSP;
struct Guid;
}

// The audio module's operations, in their slot order after the destructor pair. Main thread.
class IAudio
{
public:
    virtual ~IAudio() = 0;
    virtual void SetPause(bool pause) = 0;
    virtual void SetPlayerPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void OnFocusChanged() = 0;
    virtual void OnEndOfFrame() = 0;
    virtual void OnSceneLoading() = 0;
    virtual void NotifyRegistryA() = 0;
    virtual void NotifyRegistryB() = 0;
    // audioType 0: detect from the URL.
    virtual AudioClip* CreateAudioClipFromStream(void* stream, const char* url, bool streamed, bool keepFlag,
                                                 int audioType) = 0;
    virtual bool IsSupportedAudioType(const char* url) = 0;
    virtual AudioKit::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateCustomFilter(VortanBehaviour* behaviour) = 0;
    virtual void DestroyCustomFilter(AudioCustomFilter* filter) = 0;
    virtual AudioKit::DSP* GetExistingCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual int SetDSPBypass(AudioKit::DSP* dsp, bool bypass) = 0;
    virtual void ReloadSettings(int mode) = 0;
    virtual bool SelectOutputDevice(const AudioKit::Guid* identifier) = 0;
    virtual void SetRequestedOutputDevice(const AudioKit::Guid* identifier) = 0;
    virtual int GetOutputDeviceCount() = 0;
    virtual bool IsAudioDisabled() = 0;
};

namespace PhysicsKit
{
class ClothScene;
}
namespace Tavix
{
class Cloth;
}
struct Vector3f;
struct AABB;

// The cloth module: its scene, the skinned hand-over and the physics module's calls around its own
// scene. Main thread.
class ICloth
{
public:
    virtual ~ICloth() = 0;
    // Creates the cloth scene when there is none (null without the kit).
    virtual PhysicsKit::ClothScene* GetClothScene() { return nullptr; }
    virtual void SetGravity(const Vector3f& /*gravity*/) {}
    // The skinned vertices of the cloth's renderer (positions first in each vertex; normals and tangents
    // at their first vertex or null), then the read-back when asked.
    virtual void UpdateSkinnedCloth(Tavix::Cloth* /*cloth*/, void* /*vertices*/, void* /*normals*/, void* /*tangents*/, uint32_t /*stride*/,
                                    bool /*readBack*/)
    {
    }
    virtual void StartUp() {}
    virtual void ForgetClothScene() {}
    virtual void ReleaseClothScene() {}
    // The renderer's local bounds from its cloth; false when the cloth has none.
    virtual bool GetClothBounds(const Tavix::Cloth* /*cloth*/, AABB& /*bounds*/) { return false; }
};

class Renderer;
struct ColorRGBAf;

// The realtime GI runtime. Main thread.
class IRealtimeGI
{
public:
    // A fast emissive-colour change of one renderer of the scene mapping; false when it has none.
    virtual bool UpdateRendererEmissive(Renderer* renderer, const ColorRGBAf* color) = 0;
    // Queues the renderer's system for albedo rendering; false when the mapping does not have it.
    virtual bool QueueRendererAlbedoUpdate(int rendererInstanceID) = 0;
    // Loads the GI data of the scene from the "GI" folder beside it.
    virtual void LoadSceneGI(int sceneHandle) = 0;
    // Brings the kit in line with the scene mapping, reading what is missing from folder.
    virtual void LoadGIData(const core::string& folder) = 0;
    virtual void QueueAllAlbedoUpdates() = 0;

protected:
    // The module destroys the object as its own type.
    ~IRealtimeGI() = default;
};

struct VortanClass;

class IIMGUI
{
public:
    virtual ~IIMGUI() = 0;
    // The script layer's GUIStyle class (null until the script runtime has loaded it): script fields of
    // this class are stored as styles.
    virtual VortanClass* GetGUIStyleClass() { return nullptr; }
    // A script behaviour with an OnGUI method joins or leaves the GUI behaviours (enabled, disabled,
    // destroyed). Main thread.
    virtual void AddScriptGUIBehaviour(VortanBehaviour* /*behaviour*/) {}
    virtual void RemoveScriptGUIBehaviour(VortanBehaviour* /*behaviour*/) {}
};

class IParticleSystem
{
public:
    virtual ~IParticleSystem() = 0;
    // Waits for every particle update job and finishes the systems they updated. Main thread.
    virtual void WaitForParticleJobs() = 0;
};

class Mesh;
class Matrix4x4f;
struct CollisionRecord;
namespace PhysicsKit
{
class BaseMesh;
}
namespace System
{
class Object;
}

// A rigid body's pose and velocities as the network layer sends them.
struct RigidbodyState
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity;
    Vector3f velocity = Vector3f::zero;
    Vector3f angularVelocity = Vector3f::zero;
};

class IPhysics
{
public:
    virtual ~IPhysics() = 0;
    // The network layer's view of a rigid body: false (state untouched) when body is not one. The
    // setter refuses non-finite values with the physics layer's error.
    virtual bool GetRigidbodyNetworkState(Object* /*body*/, RigidbodyState& /*state*/) { return false; }
    virtual void SetRigidbodyNetworkState(Object* /*body*/, const RigidbodyState& /*state*/) {}
    // The cooked collision meshes a Mesh keeps. The caller holds the returned mesh's one reference and
    // gives it back through ReleaseKitMesh. Without the module there are none.
    virtual PhysicsKit::BaseMesh* CreateKitMesh(Mesh& /*mesh*/, bool /*convex*/, bool /*inflate*/, const Matrix4x4f& /*matrix*/,
                                                uint32_t /*transformType*/, float /*skinWidth*/)
    {
        return nullptr;
    }
    // Null, with an error logged, for bytes that are not a cooked mesh of the kind.
    virtual PhysicsKit::BaseMesh* CreateKitMeshFromBytes(bool /*convex*/, const uint8_t* /*bytes*/, uint32_t /*count*/) { return nullptr; }
    virtual void ReleaseKitMesh(PhysicsKit::BaseMesh* /*mesh*/) {}
    // The script's collision object for a collision message's record, seen from the side it is
    // delivered to; null without the module or the script class.
    virtual System::Object* CreateScriptCollisionObject(const CollisionRecord& /*record*/) { return nullptr; }
};

struct Collision2D;
struct ScriptCollision2D;
class PhysicsBody2D;
class Collider2D;
class GameObject;
struct Ray;
struct RaycastHit2D;
struct ParticleCastPacket2D;
struct ParticleInsidePacket2D;
struct ParticleCollision2D;
template <class T>
class dynamic_array;

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = 0;
    // One fixed step of the 2D world (player-loop slot 39).
    virtual void Simulate() {}
    // Rigid-body poses between or ahead of the fixed steps (slot 43).
    virtual void InterpolatePoses() {}
    // The script's view of a collision record, seen from its receiving side.
    virtual void CreateScriptCollision2D(const Collision2D& /*record*/, ScriptCollision2D& /*out*/) {}
    // The same view as the script's collision object; null without the module or the script class.
    virtual System::Object* CreateScriptCollision2DObject(const Collision2D& /*record*/) { return nullptr; }
    // A 2D rigid body's velocity and kinematic-contacts switch, for particles; without the module none.
    virtual Vector2f GetBodyVelocity(const PhysicsBody2D* /*body*/) { return Vector2f(0.0f, 0.0f); }
    virtual bool GetBodyKinematicContacts(const PhysicsBody2D* /*body*/) { return false; }
    // The nearest 2D collider a 3D ray passes through (picking); false without one.
    virtual bool GetRayIntersection(const Ray& /*ray*/, uint32_t /*layerMask*/, RaycastHit2D& /*hit*/, float /*distance*/)
    {
        return false;
    }
    // Where a hit's messages go: the body component's game object, else the collider's.
    virtual GameObject* GetHitMessageTarget(const RaycastHit2D& /*hit*/) { return nullptr; }
    // Particle collisions against 2D colliders.
    virtual void CastParticles2D(const ParticleCastPacket2D* /*packets*/, int /*liveCount*/,
                                 dynamic_array<ParticleCollision2D>& /*results*/, uint32_t /*layerMask*/)
    {
    }
    virtual int GetCollidersFromInstanceIDs(const int32_t* /*ids*/, int /*count*/, dynamic_array<Collider2D*>& /*colliders*/)
    {
        return 0;
    }
    virtual void MarkParticlesInsideColliders(ParticleInsidePacket2D* /*packets*/, int /*packetCount*/,
                                              Collider2D* const* /*colliders*/, int /*colliderCount*/)
    {
    }
};

class IRaycast
{
public:
    virtual ~IRaycast() = 0;
};

namespace TextRendering
{
class Font;
class TextMeshGenerator;

class ITextRendering
{
public:
    virtual ~ITextRendering() = 0;
    // The index of the first character whose advance makes the sum exceed width; count when none
    // does; -1 when one has no glyph. The text generator's queries join this one with the layout.
    // Without fonts nothing fits.
    virtual int32_t FitCharactersInWidth(Font& /*font*/, const uint16_t* /*chars*/, int /*count*/, int /*size*/, uint32_t /*style*/,
                                         float /*width*/)
    {
        return 0;
    }
    // The cached text meshes (Runtime/Text/TextMeshGenerator.h); without the module there are none.
    virtual TextMeshGenerator* GetTextMeshGenerator(const uint16_t* /*text*/, int /*length*/, Font* /*font*/, int /*anchor*/,
                                                    int /*alignment*/, bool /*richText*/, bool /*pixelCorrect*/,
                                                    ColorRGBA32 /*color*/, int /*fontSize*/, float /*wrapWidth*/,
                                                    float /*tabSize*/, float /*lineSpacing*/, float /*pixelsPerUnit*/,
                                                    int /*style*/)
    {
        return nullptr;
    }
    virtual Vector2f GetCursorPosition(const TextMeshGenerator& /*generator*/, const Rectf& /*rect*/, int /*index*/)
    {
        return Vector2f(0.0f, 0.0f);
    }
    virtual int GetCursorIndex(const TextMeshGenerator& /*generator*/, const Rectf& /*rect*/, const Vector2f& /*point*/)
    {
        return 0;
    }
    virtual void FlushTextMeshGenerators() {}
};
}

// Interfaces of modules this engine does not have: their getters answer null (the VR device's unless
// one was installed, Runtime/Foundation/Plugins/VRDeviceInterface.h) and every caller takes its plain path.
class TerrainModuleInterface;
class RendererCullingInterface;
class VRDeviceInterface;
class FramePreUpdateInterface;
class PauseResumeInterface;

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider();
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module);
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
ICloth* GetICloth();
void SetICloth(ICloth* module);
IRealtimeGI* GetIRealtimeGI();
void SetIRealtimeGI(IRealtimeGI* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);
TextRendering::ITextRendering* GetTextRenderingInterface();
void SetTextRenderingInterface(TextRendering::ITextRendering* module);

TerrainModuleInterface* GetTerrainModuleInterface();
RendererCullingInterface* GetRendererCullingInterface();
VRDeviceInterface* GetVRDeviceInterface();
FramePreUpdateInterface* GetFramePreUpdateInterface();
PauseResumeInterface* GetPauseResumeInterface();

#pragma once

// ClassIDs of the component classes that the add and destroy rules name. Stored in files: never change.
namespace ComponentClassID
{
constexpr int kGameObject = 1;
constexpr int kComponent = 2;
constexpr int kTransform = 4;
constexpr int kCamera = 20;
constexpr int kMeshRenderer = 23;
constexpr int kRenderer = 25;
constexpr int kMeshFilter = 33;
constexpr int kCollider2D = 53;
constexpr int kRigidbody = 54;
constexpr int kCollider = 56;
constexpr int kMeshCollider = 64;
constexpr int kBoxCollider = 65;
constexpr int kAudioListener = 81;
constexpr int kAudioSource = 82;
constexpr int kGUILayer = 92;
constexpr int kTextMesh = 102;
constexpr int kLight = 108;
constexpr int kVortanBehaviour = 114;
constexpr int kFlareLayer = 124;
constexpr int kGUIElement = 133;
constexpr int kSphereCollider = 135;
constexpr int kCapsuleCollider = 136;
constexpr int kSkinnedMeshRenderer = 137;
constexpr int kNetworkView = 148;
constexpr int kCloth = 183;
constexpr int kParticleSystem = 198;
constexpr int kParticleSystemRenderer = 199;
constexpr int kSpriteRenderer = 212;
constexpr int kCanvas = 223;
constexpr int kRectTransform = 224;
} // namespace ComponentClassID

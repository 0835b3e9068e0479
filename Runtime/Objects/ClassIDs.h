#pragma once

// The ClassID of every engine class, in one table. ClassIDs are stored in serialized files and type
// trees: never change one. Code that needs a class's ID names it here (ClassID::kTransform) instead of
// repeating the number; TAVIX_IMPLEMENT_OBJECT checks each class's ID against this table when it
// compiles, and refuses a class that takes an ID the table gives another class.
//
// IDs above 1000 and a few in the dense range were chosen here where the class list gives a class none;
// each such choice is marked. Classes of tests and samples stay out of the table and must use an ID it
// does not hold (the 2D physics tests' colliders take 58, 60, 61, 68 and 70, their joint 246).
#include <string_view>

// X(Name, ClassID), ascending by ClassID. Every class of the table but Object (which the type registry
// registers itself) is registered at engine start from this list (ClassRegistrationList.cpp): adding
// an engine class is one row here beside its TAVIX_IMPLEMENT_OBJECT, and a row with no class fails the link.
#define TAVIX_CLASS_ID_LIST(X) \
    X(Object, 0) \
    TAVIX_REGISTERED_CLASS_ID_LIST(X)

#define TAVIX_REGISTERED_CLASS_ID_LIST(X) \
    X(GameObject, 1) \
    X(Component, 2) \
    X(LevelGameManager, 3) \
    X(Transform, 4) \
    X(TimeManager, 5) \
    X(GlobalGameManager, 6) \
    X(Behaviour, 8) \
    X(GameManager, 9) \
    X(AudioManager, 11) \
    X(InputManager, 13) \
    X(EditorExtension, 18) \
    X(Physics2DSettings, 19) \
    X(Camera, 20) \
    X(Material, 21) \
    X(MeshRenderer, 23) \
    X(Renderer, 25) \
    X(Texture, 27) \
    X(Texture2D, 28) \
    X(GraphicsSettings, 30) \
    X(MeshFilter, 33) \
    X(Mesh, 43) \
    X(CameraSkyboxOverride, 46) \
    X(QualitySettings, 47) \
    X(Shader, 48) \
    X(TextAsset, 49) \
    /* the class list gives the 2D rigid body none; 50 is free */ \
    X(PhysicsBody2D, 50) \
    X(Collider2D, 53) \
    X(Rigidbody, 54) \
    X(PhysicsManager, 55) \
    X(Collider, 56) \
    X(MeshCollider, 64) \
    X(BoxCollider, 65) \
    X(AnimationClip, 74) \
    X(TagManager, 78) \
    X(AudioListener, 81) \
    X(AudioSource, 82) \
    X(AudioClip, 83) \
    X(RenderTexture, 84) \
    X(Cubemap, 89) \
    X(Avatar, 90) \
    X(AnimatorController, 91) \
    X(GUILayer, 92) \
    X(RuntimeAnimatorController, 93) \
    X(ScriptMapper, 94) \
    X(Animator, 95) \
    X(TrailRenderer, 96) \
    X(DelayedCallManager, 98) \
    X(TextMesh, 102) \
    X(RenderSettings, 104) \
    X(Light, 108) \
    X(Animation, 111) \
    X(VortanBehaviour, 114) \
    X(VortanScript, 115) \
    X(VortanManager, 116) \
    X(Texture3D, 117) \
    X(LineRenderer, 120) \
    X(FlareLayer, 124) \
    X(Font, 128) \
    X(PlayerSettings, 129) \
    X(NamedObject, 130) \
    X(GUITexture, 131) \
    X(GUIText, 132) \
    X(GUIElement, 133) \
    X(PhysicMaterial, 134) \
    X(SphereCollider, 135) \
    X(CapsuleCollider, 136) \
    X(SkinnedMeshRenderer, 137) \
    X(BuildSettings, 141) \
    X(ResourceManager, 147) \
    X(NetworkView, 148) \
    X(NetworkManager, 149) \
    X(PreloadData, 150) \
    X(MasterServerInterface, 155) \
    X(LightmapSettings, 157) \
    X(AudioBehaviour, 180) \
    X(Cloth, 183) \
    X(Texture2DArray, 187) \
    X(ParticleSystem, 198) \
    X(ParticleSystemRenderer, 199) \
    X(Motion, 207) \
    X(SpriteRenderer, 212) \
    X(Sprite, 213) \
    X(CanvasRenderer, 222) \
    X(Canvas, 223) \
    X(RectTransform, 224) \
    X(CanvasGroup, 225) \
    X(LightProbes, 258) \
    X(ProbeProxyVolume, 259) \
    X(SampleClip, 271) \
    X(RuntimeInitializeOnLoadManager, 300) \
    X(CloudWebServicesManager, 301) \
    X(TavixAnalyticsManager, 303) \
    X(TavixConnectSettings, 310) \
    X(DirectorPlayer, 320) \
    /* chosen: the class list gives 361-363 to no class, all inside the dense table (365) */ \
    X(LowerResBlitTexture, 361) \
    /* chosen likewise */ \
    X(AssetBundle, 362) \
    /* chosen likewise */ \
    X(CubemapArray, 363) \
    /* the audio mixer, its groups and reverb zones have none in the class list */ \
    X(AudioMixer, 1020) \
    X(AudioMixerGroup, 1021) \
    X(ReverbZone, 1022) \
    /* 2D contact modifier and joint: none in the class list, above the dense table */ \
    X(ContactModifier2D, 1100) \
    X(PhysicsJoint2D, 1101) \
    /* procedural materials, their textures and package: none in the class list */ \
    X(ProceduralMaterial, 1110) \
    X(ProceduralTexture, 1111) \
    X(SubstanceArchive, 1112)

namespace ClassID
{
#define TAVIX_CLASS_ID_CONSTANT(Name, Value) inline constexpr int k##Name = Value;
TAVIX_CLASS_ID_LIST(TAVIX_CLASS_ID_CONSTANT)
#undef TAVIX_CLASS_ID_CONSTANT
} // namespace ClassID

namespace ClassIDs
{
struct Entry
{
    std::string_view className;
    int classID;
};

#define TAVIX_CLASS_ID_ENTRY(Name, Value) Entry{#Name, Value},
inline constexpr Entry kTable[] = {TAVIX_CLASS_ID_LIST(TAVIX_CLASS_ID_ENTRY)};
#undef TAVIX_CLASS_ID_ENTRY

// True when a class's name and ID agree with the table: a listed class with its own ID, or a class the
// table does not list with an ID no listed class holds.
constexpr bool AgreesWithTable(std::string_view className, int classID)
{
    for (const Entry& entry : kTable)
    {
        if (entry.className == className || entry.classID == classID)
            return entry.className == className && entry.classID == classID;
    }
    return true;
}
} // namespace ClassIDs

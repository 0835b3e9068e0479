#include "Runtime/Objects/ClassRegistrationList.h"

#include "Runtime/Objects/MessageArgumentTypes.h"

// Each class's registration function is defined by TAVIX_IMPLEMENT_OBJECT in the class's source.
void RegisterClass_Behaviour();
void RegisterClass_EditorExtension();
void RegisterClass_Camera();
void RegisterClass_GameObject();
void RegisterClass_RenderSettings();
void RegisterClass_LevelGameManager();
void RegisterClass_GameManager();
void RegisterClass_QualitySettings();
void RegisterClass_GlobalGameManager();
void RegisterClass_MeshFilter();
void RegisterClass_SkinnedMeshRenderer();
void RegisterClass_Renderer();
void RegisterClass_TrailRenderer();
void RegisterClass_LineRenderer();
void RegisterClass_GUITexture();
void RegisterClass_GUIElement();
void RegisterClass_GUILayer();
void RegisterClass_Light();
void RegisterClass_Mesh();
void RegisterClass_NamedObject();
void RegisterClass_VortanBehaviour();
void RegisterClass_NetworkView();
void RegisterClass_Transform();
void RegisterClass_Shader();
void RegisterClass_Material();
void RegisterClass_Sprite();
void RegisterClass_Texture();
void RegisterClass_Texture2D();
void RegisterClass_Texture3D();
void RegisterClass_RenderTexture();
void RegisterClass_ParticleSystem();
void RegisterClass_Rigidbody();
void RegisterClass_Collider();
void RegisterClass_BoxCollider();
void RegisterClass_AudioClip();
void RegisterClass_SampleClip();
void RegisterClass_AudioListener();
void RegisterClass_AudioBehaviour();
void RegisterClass_AudioSource();
void RegisterClass_AudioMixer();      // ClassID 1020, chosen: the class list gives the audio mixer none
void RegisterClass_AudioMixerGroup(); // ClassID 1021, chosen likewise
void RegisterClass_ReverbZone();      // ClassID 1022, chosen likewise
void RegisterClass_Animation();
void RegisterClass_Animator();
void RegisterClass_DirectorPlayer();
void RegisterClass_MeshRenderer();
void RegisterClass_SpriteRenderer();
void RegisterClass_Collider2D();
void RegisterClass_RuntimeAnimatorController();
void RegisterClass_CapsuleCollider();
void RegisterClass_PreloadData();
void RegisterClass_Cubemap();
void RegisterClass_Texture2DArray();
void RegisterClass_TimeManager();
void RegisterClass_AudioManager();
void RegisterClass_InputManager();
void RegisterClass_Physics2DSettings();
void RegisterClass_GraphicsSettings();
void RegisterClass_TextAsset();
void RegisterClass_PhysicsManager();
void RegisterClass_PhysicMaterial();
void RegisterClass_TagManager();
void RegisterClass_ScriptMapper();
void RegisterClass_DelayedCallManager();
void RegisterClass_VortanScript();
void RegisterClass_VortanManager();
void RegisterClass_PlayerSettings();
void RegisterClass_BuildSettings();
void RegisterClass_ResourceManager();
void RegisterClass_NetworkManager();
void RegisterClass_MasterServerInterface();
void RegisterClass_RuntimeInitializeOnLoadManager();
void RegisterClass_CloudWebServicesManager();
void RegisterClass_TavixAnalyticsManager();
void RegisterClass_TavixConnectSettings();
void RegisterClass_FlareLayer();
void RegisterClass_LightmapSettings();
void RegisterClass_LightProbes();
void RegisterClass_ProbeProxyVolume();
void RegisterClass_CameraSkyboxOverride();
void RegisterClass_MeshCollider();
void RegisterClass_AnimationClip();
void RegisterClass_Motion();
void RegisterClass_AnimatorController();
void RegisterClass_ParticleSystemRenderer();
void RegisterClass_Avatar();
void RegisterClass_SphereCollider();
namespace Tavix
{
void RegisterClass_Component();
void RegisterClass_Cloth();
} // namespace Tavix
namespace TextRendering
{
void RegisterClass_Font();
} // namespace TextRendering
namespace TextRenderingPrivate
{
void RegisterClass_GUIText();
void RegisterClass_TextMesh();
} // namespace TextRenderingPrivate
namespace UI
{
void RegisterClass_RectTransform();
void RegisterClass_Canvas();
void RegisterClass_CanvasGroup();
void RegisterClass_CanvasRenderer();
} // namespace UI
// AssetBundle has no ClassID of its own in the class list: 362 is unused by every other class and
// below the registry's table size (365).
void RegisterClass_AssetBundle();
// The 2D rigid body has no ClassID of its own in the class list: 50 is unused by every other class.
// The 2D physics tests' concrete colliders (Tests/Runtime/Physics2D) take 58, 60, 61, 68 and 70, their stand-in
// joint 246.
void RegisterClass_PhysicsBody2D();
// The 2D contact modifier has no ClassID of its own in the class list: 1100 is unused by every other class
// (above the dense table, whose free entries other classes may still take).
void RegisterClass_ContactModifier2D();
// The 2D joint component has no ClassID of its own in the class list: 1101 is unused by every other class.
void RegisterClass_PhysicsJoint2D();
// Cube-map arrays have no ClassID of their own in the class list: 363 is unused by every other class.
void RegisterClass_CubemapArray();
// The lower-resolution blit texture has no ClassID of its own in the class list: 361 is unused by every
// other class and below the registry's table size (365).
void RegisterClass_LowerResBlitTexture();
// Procedural materials, their textures and their package have no ClassIDs of their own in the class
// list: 1110 (ProceduralMaterial), 1111 (ProceduralTexture) and 1112 (SubstanceArchive) are unused by
// every other class.
void RegisterClass_ProceduralMaterial();
void RegisterClass_ProceduralTexture();
void RegisterClass_SubstanceArchive();

void RegisterAllNativeClasses()
{
    RegisterMessageArgumentTypes();
    RegisterClass_Behaviour();
    Tavix::RegisterClass_Component();
    RegisterClass_EditorExtension();
    RegisterClass_Camera();
    RegisterClass_GameObject();
    RegisterClass_RenderSettings();
    RegisterClass_LevelGameManager();
    RegisterClass_GameManager();
    RegisterClass_QualitySettings();
    RegisterClass_GlobalGameManager();
    RegisterClass_MeshFilter();
    RegisterClass_SkinnedMeshRenderer();
    RegisterClass_Renderer();
    RegisterClass_TrailRenderer();
    RegisterClass_LineRenderer();
    RegisterClass_GUITexture();
    RegisterClass_GUIElement();
    RegisterClass_GUILayer();
    RegisterClass_Light();
    RegisterClass_Mesh();
    RegisterClass_NamedObject();
    RegisterClass_VortanBehaviour();
    RegisterClass_NetworkView();
    UI::RegisterClass_RectTransform();
    RegisterClass_Transform();
    RegisterClass_Shader();
    RegisterClass_Material();
    RegisterClass_Sprite();
    RegisterClass_Texture();
    RegisterClass_Texture2D();
    RegisterClass_Texture3D();
    RegisterClass_RenderTexture();
    RegisterClass_ParticleSystem();
    RegisterClass_Rigidbody();
    RegisterClass_Collider();
    RegisterClass_BoxCollider();
    Tavix::RegisterClass_Cloth();
    RegisterClass_AudioClip();
    RegisterClass_SampleClip();
    RegisterClass_AudioListener();
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioSource();
    RegisterClass_AudioMixer();
    RegisterClass_AudioMixerGroup();
    RegisterClass_ReverbZone();
    RegisterClass_Animation();
    RegisterClass_Animator();
    RegisterClass_DirectorPlayer();
    TextRenderingPrivate::RegisterClass_GUIText();
    TextRendering::RegisterClass_Font();
    UI::RegisterClass_Canvas();
    UI::RegisterClass_CanvasGroup();
    UI::RegisterClass_CanvasRenderer();
    RegisterClass_MeshRenderer();
    RegisterClass_SpriteRenderer();
    RegisterClass_Collider2D();
    RegisterClass_RuntimeAnimatorController();
    RegisterClass_CapsuleCollider();
    RegisterClass_PreloadData();
    RegisterClass_Cubemap();
    RegisterClass_Texture2DArray();
    RegisterClass_CubemapArray();
    RegisterClass_TimeManager();
    RegisterClass_AudioManager();
    RegisterClass_InputManager();
    RegisterClass_Physics2DSettings();
    RegisterClass_GraphicsSettings();
    RegisterClass_TextAsset();
    RegisterClass_PhysicsManager();
    RegisterClass_PhysicMaterial();
    RegisterClass_TagManager();
    RegisterClass_ScriptMapper();
    RegisterClass_DelayedCallManager();
    RegisterClass_VortanScript();
    RegisterClass_VortanManager();
    RegisterClass_PlayerSettings();
    RegisterClass_BuildSettings();
    RegisterClass_ResourceManager();
    RegisterClass_NetworkManager();
    RegisterClass_MasterServerInterface();
    RegisterClass_RuntimeInitializeOnLoadManager();
    RegisterClass_CloudWebServicesManager();
    RegisterClass_TavixAnalyticsManager();
    RegisterClass_TavixConnectSettings();
    RegisterClass_FlareLayer();
    RegisterClass_LightmapSettings();
    RegisterClass_LightProbes();
    RegisterClass_ProbeProxyVolume();
    RegisterClass_CameraSkyboxOverride();
    RegisterClass_MeshCollider();
    RegisterClass_AnimationClip();
    RegisterClass_Motion();
    RegisterClass_AnimatorController();
    TextRenderingPrivate::RegisterClass_TextMesh();
    RegisterClass_ParticleSystemRenderer();
    RegisterClass_Avatar();
    RegisterClass_SphereCollider();
    RegisterClass_AssetBundle();
    RegisterClass_PhysicsBody2D();
    RegisterClass_ContactModifier2D();
    RegisterClass_PhysicsJoint2D();
    RegisterClass_LowerResBlitTexture();
    RegisterClass_ProceduralMaterial();
    RegisterClass_ProceduralTexture();
    RegisterClass_SubstanceArchive();
}

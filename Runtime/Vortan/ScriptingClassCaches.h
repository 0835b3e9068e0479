/*
 * Declares, from one table per engine module, a struct of class and method pointers and the
 * accessor that hands out its current instance. A table is a macro that takes two other macros and
 * applies the first to its classes and the second to its methods, so the same lines produce the
 * struct members here and the lookups that fill them in ScriptingClassCaches.cpp. A caller asks
 * the accessor for the record, reads a member and tests it for null. The registration function
 * ties a record to the rebuild and reset runs, which replace or free what the accessors returned.
 */
#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Objects/ScriptingTypes.h"

// The engine-API classes and managed entry points each engine module needs, looked up by name once per
// build and kept in one record per module. All lookups are in "TavixEngine.dll". A record is built on
// first access and rebuilt when VortanManager loads its assemblies (a record built earlier holds only
// nulls). Members are null when their lookup failed: test before use.
//
// Adding an entry: one line in the module's table below, in lookup order. The member name is the class
// name with a lower-case first letter (leading acronyms lower-cased: "RPC" -> rpc), a method's member
// its class's member name followed by the method name without underscores. Required entries log
// "Unable to find type [%s]%s.%s" / "Unable to find method %s in [%s]%s.%s" when missing; optional ones
// are silent.
//
// Threads: records are built on the main thread and published fully built; a worker thread may read the
// record an accessor returns at any time. A rebuilt record replaces the pointer; earlier records are
// never freed, so a reader holding one keeps valid memory.

#define TAVIX_CORE_SCRIPTING_CLASSES(CLASS, METHOD) \
    CLASS(_androidJNIHelper, "TavixEngine", "_AndroidJNIHelper", Optional) \
    CLASS(androidJNIHelper, "TavixEngine", "AndroidJNIHelper", Optional) \
    CLASS(animationCurve, "TavixEngine", "AnimationCurve", Required) \
    CLASS(animator, "TavixEngine", "Animator", Optional) \
    METHOD(applicationCallLogCallback, "TavixEngine", "Application", "CallLogCallback", Required) \
    CLASS(assemblyIsEditorAssembly, "TavixEngine", "AssemblyIsEditorAssembly", Required) \
    CLASS(assetBundleCreateRequest, "TavixEngine", "AssetBundleCreateRequest", Required) \
    CLASS(assetBundleRequest, "TavixEngine", "AssetBundleRequest", Required) \
    CLASS(asyncOperation, "TavixEngine", "AsyncOperation", Required) \
    METHOD(attributeHelperEngineCheckIsEditorScript, "TavixEngine", "AttributeHelperEngine", "CheckIsEditorScript", Required) \
    METHOD(attributeHelperEngineGetDefaultExecutionOrderFor, "TavixEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", Required) \
    METHOD(attributeHelperEngineGetParentTypeDisallowingMultipleInclusion, "TavixEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion", Required) \
    METHOD(attributeHelperEngineGetRequiredComponents, "TavixEngine", "AttributeHelperEngine", "GetRequiredComponents", Required) \
    METHOD(audioSettingsInvokeOnAudioConfigurationChanged, "TavixEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", Required) \
    CLASS(bitStream, "TavixEngine", "BitStream", Required) \
    CLASS(boneWeight, "TavixEngine", "BoneWeight", Optional) \
    CLASS(bounds, "TavixEngine", "Bounds", Optional) \
    CLASS(cacheIndex, "TavixEngine", "CacheIndex", Optional) \
    CLASS(camera, "TavixEngine", "Camera", Optional) \
    METHOD(cameraFireOnPostRender, "TavixEngine", "Camera", "FireOnPostRender", Required) \
    METHOD(cameraFireOnPreCull, "TavixEngine", "Camera", "FireOnPreCull", Required) \
    METHOD(cameraFireOnPreRender, "TavixEngine", "Camera", "FireOnPreRender", Required) \
    CLASS(color, "TavixEngine", "Color", Optional) \
    CLASS(color32, "TavixEngine", "Color32", Optional) \
    CLASS(component, "TavixEngine", "Component", Required) \
    CLASS(coroutine, "TavixEngine", "Coroutine", Required) \
    METHOD(cullingGroupSendEvents, "TavixEngine", "CullingGroup", "SendEvents", Required) \
    CLASS(defaultExecutionOrder, "TavixEngine", "DefaultExecutionOrder", Optional) \
    CLASS(diagnosticSwitch, "TavixEngine", "DiagnosticSwitch", Optional) \
    METHOD(diagnosticSwitchAppendDiagnosticSwitchToList, "TavixEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", Optional) \
    CLASS(display, "TavixEngine", "Display", Optional) \
    METHOD(displayFireDisplaysUpdated, "TavixEngine", "Display", "FireDisplaysUpdated", Required) \
    METHOD(displayRecreateDisplayList, "TavixEngine", "Display", "RecreateDisplayList", Required) \
    METHOD(enumInfoCreateEnumInfoFromNativeEnum, "TavixEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", Optional) \
    CLASS(genericMixerPlayable, "TavixEngine.Experimental.Director", "GenericMixerPlayable", Required) \
    CLASS(playable, "TavixEngine.Experimental.Director", "Playable", Optional) \
    CLASS(scriptPlayable, "TavixEngine.Experimental.Director", "ScriptPlayable", Optional) \
    CLASS(gradient, "TavixEngine", "Gradient", Required) \
    CLASS(gradientAlphaKey, "TavixEngine", "GradientAlphaKey", Optional) \
    CLASS(gradientColorKey, "TavixEngine", "GradientColorKey", Optional) \
    CLASS(hideInInspector, "TavixEngine", "HideInInspector", Optional) \
    CLASS(hostData, "TavixEngine", "HostData", Required) \
    CLASS(imageEffectOpaque, "TavixEngine", "ImageEffectOpaque", Optional) \
    CLASS(imageEffectTransformsToLDR, "TavixEngine", "ImageEffectTransformsToLDR", Optional) \
    CLASS(localNotification, "TavixEngine.iOS", "LocalNotification", Required) \
    CLASS(onDemandResourcesRequest, "TavixEngine.iOS", "OnDemandResourcesRequest", Optional) \
    CLASS(remoteNotification, "TavixEngine.iOS", "RemoteNotification", Required) \
    CLASS(iSerializationCallbackReceiver, "TavixEngine", "ISerializationCallbackReceiver", Required) \
    METHOD(iSerializationCallbackReceiverOnAfterDeserialize, "TavixEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", Optional) \
    METHOD(iSerializationCallbackReceiverOnBeforeSerialize, "TavixEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", Optional) \
    CLASS(keyframe, "TavixEngine", "Keyframe", Required) \
    CLASS(layerMask, "TavixEngine", "LayerMask", Optional) \
    CLASS(lightmapData, "TavixEngine", "LightmapData", Optional) \
    CLASS(lod, "TavixEngine", "LOD", Optional) \
    CLASS(matrix4x4, "TavixEngine", "Matrix4x4", Optional) \
    CLASS(vortanBehaviour, "TavixEngine", "VortanBehaviour", Required) \
    CLASS(networkMessageInfo, "TavixEngine", "NetworkMessageInfo", Required) \
    CLASS(networkPlayer, "TavixEngine", "NetworkPlayer", Required) \
    CLASS(networkViewID, "TavixEngine", "NetworkViewID", Required) \
    CLASS(object, "TavixEngine", "Object", Required) \
    CLASS(preferBinarySerialization, "TavixEngine", "PreferBinarySerialization", Required) \
    CLASS(proceduralPropertyDescription, "TavixEngine", "ProceduralPropertyDescription", Optional) \
    CLASS(sampler, "TavixEngine.Profiling", "Sampler", Optional) \
    CLASS(quaternion, "TavixEngine", "Quaternion", Optional) \
    CLASS(rect, "TavixEngine", "Rect", Optional) \
    CLASS(rectOffset, "TavixEngine", "RectOffset", Optional) \
    METHOD(rectTransformSendReapplyDrivenProperties, "TavixEngine", "RectTransform", "SendReapplyDrivenProperties", Required) \
    CLASS(commandBuffer, "TavixEngine.Rendering", "CommandBuffer", Optional) \
    CLASS(graphicsDeviceType, "TavixEngine.Rendering", "GraphicsDeviceType", Optional) \
    CLASS(reflectionProbeBlendInfo, "TavixEngine.Rendering", "ReflectionProbeBlendInfo", Optional) \
    CLASS(sphericalHarmonicsL2, "TavixEngine.Rendering", "SphericalHarmonicsL2", Optional) \
    CLASS(renderTexture, "TavixEngine", "RenderTexture", Optional) \
    CLASS(resolution, "TavixEngine", "Resolution", Optional) \
    CLASS(resourceRequest, "TavixEngine", "ResourceRequest", Required) \
    CLASS(rpc, "TavixEngine", "RPC", Required) \
    CLASS(sceneManager, "TavixEngine.SceneManagement", "SceneManager", Required) \
    METHOD(sceneManagerInternalActiveSceneChanged, "TavixEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged", Required) \
    METHOD(sceneManagerInternalSceneLoaded, "TavixEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", Required) \
    METHOD(sceneManagerInternalSceneUnloaded, "TavixEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", Required) \
    CLASS(scriptableObject, "TavixEngine", "ScriptableObject", Required) \
    METHOD(sendMouseEventsDoSendMouseEvents, "TavixEngine", "SendMouseEvents", "DoSendMouseEvents", Required) \
    METHOD(sendMouseEventsSetMouseMoved, "TavixEngine", "SendMouseEvents", "SetMouseMoved", Required) \
    CLASS(formerlySerializedAsAttribute, "TavixEngine.Serialization", "FormerlySerializedAsAttribute", Required) \
    CLASS(serializeField, "TavixEngine", "SerializeField", Required) \
    CLASS(serializePrivateVariables, "TavixEngine", "SerializePrivateVariables", Required) \
    CLASS(setupCoroutine, "TavixEngine", "SetupCoroutine", Required) \
    METHOD(setupCoroutineInvokeMember, "TavixEngine", "SetupCoroutine", "InvokeMember", Required) \
    METHOD(setupCoroutineInvokeMoveNext, "TavixEngine", "SetupCoroutine", "InvokeMoveNext", Required) \
    CLASS(sharedBetweenAnimatorsAttribute, "TavixEngine", "SharedBetweenAnimatorsAttribute", Required) \
    CLASS(gameCenterPlatform, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", Required) \
    METHOD(gameCenterPlatformAchievementCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AchievementCallbackWrapper", Required) \
    METHOD(gameCenterPlatformAuthenticateCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "AuthenticateCallbackWrapper", Required) \
    METHOD(gameCenterPlatformClearAchievementDescriptions, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearAchievementDescriptions", Required) \
    METHOD(gameCenterPlatformClearFriends, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearFriends", Required) \
    METHOD(gameCenterPlatformClearUsers, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers", Required) \
    METHOD(gameCenterPlatformLeaderboardCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "LeaderboardCallbackWrapper", Required) \
    METHOD(gameCenterPlatformPopulateLocalUser, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "PopulateLocalUser", Required) \
    METHOD(gameCenterPlatformProgressCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ProgressCallbackWrapper", Required) \
    METHOD(gameCenterPlatformSafeSetUserImage, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SafeSetUserImage", Required) \
    METHOD(gameCenterPlatformScoreCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreCallbackWrapper", Required) \
    METHOD(gameCenterPlatformScoreLoaderCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ScoreLoaderCallbackWrapper", Required) \
    METHOD(gameCenterPlatformSetAchievementDescription, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescription", Required) \
    METHOD(gameCenterPlatformSetAchievementDescriptionImage, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetAchievementDescriptionImage", Required) \
    METHOD(gameCenterPlatformSetFriendImage, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriendImage", Required) \
    METHOD(gameCenterPlatformSetFriends, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends", Required) \
    METHOD(gameCenterPlatformSetUser, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser", Required) \
    METHOD(gameCenterPlatformSetUserImage, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUserImage", Required) \
    METHOD(gameCenterPlatformTriggerAchievementDescriptionCallback, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerAchievementDescriptionCallback", Required) \
    METHOD(gameCenterPlatformTriggerFriendsCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerFriendsCallbackWrapper", Required) \
    METHOD(gameCenterPlatformTriggerResetAchievementCallback, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerResetAchievementCallback", Required) \
    METHOD(gameCenterPlatformTriggerUsersCallbackWrapper, "TavixEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "TriggerUsersCallbackWrapper", Required) \
    CLASS(gcAchievementData, "TavixEngine.SocialPlatforms.GameCenter", "GcAchievementData", Required) \
    CLASS(gcAchievementDescriptionData, "TavixEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", Required) \
    CLASS(gcScoreData, "TavixEngine.SocialPlatforms.GameCenter", "GcScoreData", Required) \
    CLASS(gcUserProfileData, "TavixEngine.SocialPlatforms.GameCenter", "GcUserProfileData", Required) \
    METHOD(stackTraceUtilityExtractStackTrace, "TavixEngine", "StackTraceUtility", "ExtractStackTrace", Required) \
    METHOD(stackTraceUtilityPostprocessStacktrace, "TavixEngine", "StackTraceUtility", "PostprocessStacktrace", Required) \
    METHOD(stackTraceUtilityExtractStringFromExceptionInternal, "TavixEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal", Required) \
    METHOD(stackTraceUtilitySetProjectFolder, "TavixEngine", "StackTraceUtility", "SetProjectFolder", Required) \
    CLASS(stateMachineBehaviour, "TavixEngine", "StateMachineBehaviour", Required) \
    METHOD(unhandledExceptionHandlerRegisterUECatcher, "TavixEngine", "UnhandledExceptionHandler", "RegisterUECatcher", Required) \
    CLASS(tavixException, "TavixEngine", "TavixException", Required) \
    CLASS(vector2, "TavixEngine", "Vector2", Optional) \
    CLASS(vector3, "TavixEngine", "Vector3", Optional) \
    CLASS(vector4, "TavixEngine", "Vector4", Optional) \
    CLASS(waitForEndOfFrame, "TavixEngine", "WaitForEndOfFrame", Required) \
    CLASS(waitForFixedUpdate, "TavixEngine", "WaitForFixedUpdate", Required) \
    CLASS(waitForSeconds, "TavixEngine", "WaitForSeconds", Required) \
    CLASS(www, "TavixEngine", "WWW", Optional)

// All sixteen entries are classes, so METHOD is not used here; it stays a parameter because the
// record macros pass two macros to whichever table they expand. The seven playables are looked up
// in TavixEngine.Experimental.Director, the rest in TavixEngine. animator is in the core table as
// well: each record keeps its own pointer, looked up when that record is built. A new line also
// needs the 16 in the static_assert of ScriptingClassCaches.cpp raised to 17.
#define TAVIX_ANIMATION_SCRIPTING_CLASSES(CLASS, METHOD) \
    CLASS(animationEvent, "TavixEngine", "AnimationEvent", Required) \
    CLASS(animationState, "TavixEngine", "AnimationState", Optional) \
    CLASS(animator, "TavixEngine", "Animator", Optional) \
    CLASS(animatorClipInfo, "TavixEngine", "AnimatorClipInfo", Optional) \
    CLASS(animatorControllerParameter, "TavixEngine", "AnimatorControllerParameter", Optional) \
    CLASS(animatorStateInfo, "TavixEngine", "AnimatorStateInfo", Required) \
    CLASS(animatorTransitionInfo, "TavixEngine", "AnimatorTransitionInfo", Required) \
    CLASS(animationClipPlayable, "TavixEngine.Experimental.Director", "AnimationClipPlayable", Required) \
    CLASS(animationLayerMixerPlayable, "TavixEngine.Experimental.Director", "AnimationLayerMixerPlayable", Required) \
    CLASS(animationMixerPlayable, "TavixEngine.Experimental.Director", "AnimationMixerPlayable", Required) \
    CLASS(animationOffsetPlayable, "TavixEngine.Experimental.Director", "AnimationOffsetPlayable", Required) \
    CLASS(animationPlayable, "TavixEngine.Experimental.Director", "AnimationPlayable", Required) \
    CLASS(animatorControllerPlayable, "TavixEngine.Experimental.Director", "AnimatorControllerPlayable", Required) \
    CLASS(customAnimationPlayable, "TavixEngine.Experimental.Director", "CustomAnimationPlayable", Optional) \
    CLASS(humanBone, "TavixEngine", "HumanBone", Required) \
    CLASS(skeletonBone, "TavixEngine", "SkeletonBone", Required)

// Four classes and two methods. Physics itself is not a member: a METHOD line carries its class
// name and is looked up without a CLASS line. The entry gives the class and the method name but no
// parameter types, so the name is all that the lookup receives to tell one method from another.
// When contactPoint or raycastHit is missing nothing is logged, so code that uses them sees only
// the null.
#define TAVIX_PHYSICS_SCRIPTING_CLASSES(CLASS, METHOD) \
    CLASS(collision, "TavixEngine", "Collision", Required) \
    CLASS(contactPoint, "TavixEngine", "ContactPoint", Optional) \
    CLASS(controllerColliderHit, "TavixEngine", "ControllerColliderHit", Required) \
    METHOD(physicsRaycast, "TavixEngine", "Physics", "Raycast", Required) \
    METHOD(physicsRaycastAll, "TavixEngine", "Physics", "RaycastAll", Required) \
    CLASS(raycastHit, "TavixEngine", "RaycastHit", Optional)

// The member name of a method joins the two parts: class Physics2D and method Raycast give
// physics2DRaycast. Each line but the last ends in a backslash, so an entry added at the end needs
// one put on the line before it. A // comment inside a table would swallow the entries after it,
// because the lines are joined before comments are removed; use the block form.
#define TAVIX_PHYSICS2D_SCRIPTING_CLASSES(CLASS, METHOD) \
    CLASS(collision2D, "TavixEngine", "Collision2D", Required) \
    CLASS(contactPoint2D, "TavixEngine", "ContactPoint2D", Optional) \
    METHOD(physics2DRaycast, "TavixEngine", "Physics2D", "Raycast", Required) \
    METHOD(physics2DGetRayIntersectionAll, "TavixEngine", "Physics2D", "GetRayIntersectionAll", Required) \
    CLASS(raycastHit2D, "TavixEngine", "RaycastHit2D", Optional)

// Three methods and one class. Underscores are dropped in the member but kept in the string that
// is looked up: InvokePCMReaderCallback_Internal becomes audioClipInvokePCMReaderCallbackInternal.
// The audioSettingsInvokeOnAudioConfigurationChanged entry is Required here and in the core table,
// so if the method is missing, the build of either record reports it.
#define TAVIX_AUDIO_SCRIPTING_CLASSES(CLASS, METHOD) \
    METHOD(audioClipInvokePCMReaderCallbackInternal, "TavixEngine", "AudioClip", "InvokePCMReaderCallback_Internal", Required) \
    METHOD(audioClipInvokePCMSetPositionCallbackInternal, "TavixEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal", Required) \
    METHOD(audioSettingsInvokeOnAudioConfigurationChanged, "TavixEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged", Required) \
    CLASS(webCamDevice, "TavixEngine", "WebCamDevice", Optional)

// All eight entries are Optional, so building this record logs nothing, and a null member is the
// only sign of a failed lookup. sendMouseEventsSetMouseMoved is Required in the core table; a
// missing method is therefore reported when the core record is built, not by this one. The quoted
// string decides what is found, not the member name: guiTargetAttributeGetValue holds the method
// GetGUITargetAttrValue.
#define TAVIX_IMGUI_SCRIPTING_CLASSES(CLASS, METHOD) \
    METHOD(eventInternalMakeMasterEventCurrent, "TavixEngine", "Event", "Internal_MakeMasterEventCurrent", Optional) \
    CLASS(guiSkin, "TavixEngine", "GUISkin", Optional) \
    CLASS(guiStyle, "TavixEngine", "GUIStyle", Optional) \
    METHOD(guiTargetAttributeGetValue, "TavixEngine", "GUITargetAttribute", "GetGUITargetAttrValue", Optional) \
    METHOD(guiUtilityBeginGUI, "TavixEngine", "GUIUtility", "BeginGUI", Optional) \
    METHOD(guiUtilityEndGUI, "TavixEngine", "GUIUtility", "EndGUI", Optional) \
    METHOD(guiUtilityEndGUIFromException, "TavixEngine", "GUIUtility", "EndGUIFromException", Optional) \
    METHOD(sendMouseEventsSetMouseMoved, "TavixEngine", "SendMouseEvents", "SetMouseMoved", Optional)

// The font method is the only Required entry; the five classes may be missing without a message.
// uICharInfo, uILineInfo and uIVertex lower just their first letter, unlike guiSkin in the table
// above. Code reads the members by these exact spellings, so renaming one changes its users but
// not the lookup, which goes by the string.
#define TAVIX_TEXT_SCRIPTING_CLASSES(CLASS, METHOD) \
    CLASS(characterInfo, "TavixEngine", "CharacterInfo", Optional) \
    METHOD(fontInvokeTextureRebuiltInternal, "TavixEngine", "Font", "InvokeTextureRebuilt_Internal", Required) \
    CLASS(textGenerator, "TavixEngine", "TextGenerator", Optional) \
    CLASS(uICharInfo, "TavixEngine", "UICharInfo", Optional) \
    CLASS(uILineInfo, "TavixEngine", "UILineInfo", Optional) \
    CLASS(uIVertex, "TavixEngine", "UIVertex", Optional)

// A record of a single pointer. The Canvas class is not kept, only its method, so code that needs
// the class has to get it elsewhere or add a CLASS line here and raise the expected count from 1
// to 2.
#define TAVIX_CANVAS_SCRIPTING_CLASSES(CLASS, METHOD) \
    METHOD(canvasSendWillRenderCanvases, "TavixEngine", "Canvas", "SendWillRenderCanvases", Required)

// Takes the same four parameters as TAVIX_LOOKUP_CLASS although it uses only the first, because a
// table passes four arguments to whichever macro it is given. CLASS(color, "TavixEngine", "Color",
// Optional) becomes ScriptingClass* color = nullptr; the initialiser means that a
// default-constructed record is null throughout until the builder fills it.
#define TAVIX_SCRIPTING_CLASS_MEMBER(member, namespaze, name, lookup) ScriptingClass* member = nullptr;
// The method form has five parameters, since an entry also names the class that holds the method.
// The physicsRaycast line becomes ScriptingMethod* physicsRaycast = nullptr; a change to the
// argument list of METHOD must be made here, in TAVIX_LOOKUP_METHOD and in the tables together.
#define TAVIX_SCRIPTING_METHOD_MEMBER(member, namespaze, className, name, lookup) ScriptingMethod* member = nullptr;
// Members come out in table order and are all pointers, which the entry count in
// ScriptingClassCaches.cpp relies on, so do not add a flag or a number to a record. The same
// member name twice in one table is a compile error; in two tables it is fine, as each makes its
// own struct. The closing semicolon is part of the macro.
#define TAVIX_SCRIPTING_CLASS_RECORD(Record, TABLE)                                                              \
    struct Record                                                                                                \
    {                                                                                                            \
        TABLE(TAVIX_SCRIPTING_CLASS_MEMBER, TAVIX_SCRIPTING_METHOD_MEMBER)                                      \
    };

// The struct name is also pasted into other names when the accessors are defined:
// CoreScriptingClasses gives GetCoreScriptingClasses. Renaming a record means changing it here, in
// the accessor declaration below and in its expansion in ScriptingClassCaches.cpp. A new module
// needs a table and a line in each of these three places.
TAVIX_SCRIPTING_CLASS_RECORD(CoreScriptingClasses, TAVIX_CORE_SCRIPTING_CLASSES)
TAVIX_SCRIPTING_CLASS_RECORD(AnimationScriptingClasses, TAVIX_ANIMATION_SCRIPTING_CLASSES)
TAVIX_SCRIPTING_CLASS_RECORD(PhysicsScriptingClasses, TAVIX_PHYSICS_SCRIPTING_CLASSES)
TAVIX_SCRIPTING_CLASS_RECORD(Physics2DScriptingClasses, TAVIX_PHYSICS2D_SCRIPTING_CLASSES)
TAVIX_SCRIPTING_CLASS_RECORD(AudioScriptingClasses, TAVIX_AUDIO_SCRIPTING_CLASSES)
TAVIX_SCRIPTING_CLASS_RECORD(IMGUIScriptingClasses, TAVIX_IMGUI_SCRIPTING_CLASSES)
TAVIX_SCRIPTING_CLASS_RECORD(TextScriptingClasses, TAVIX_TEXT_SCRIPTING_CLASSES)
TAVIX_SCRIPTING_CLASS_RECORD(CanvasScriptingClasses, TAVIX_CANVAS_SCRIPTING_CLASSES)

// The module records; built (and their rebuild registered) on first access.
const CoreScriptingClasses& GetCoreScriptingClasses();
// The reference is to the record that is current at the time of the call. A later rebuild
// publishes another one and leaves this one with its old pointers, so call the accessor again
// after a load instead of keeping the reference.
const AnimationScriptingClasses& GetAnimationScriptingClasses();
// The first call does the lookups for the whole record and belongs on the main thread. Later calls
// cost one atomic load, until a reset empties the pointer.
const PhysicsScriptingClasses& GetPhysicsScriptingClasses();
// Only the record pointer is tested, not the members. If the first access comes before the
// assemblies are loaded, the record of nulls stays in place, and further calls return it without
// trying the lookups again; the rebuild is what replaces it.
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
// A caller on another thread needs no lock to read the members: the pointer is loaded with acquire
// order and was stored with release order after the last lookup, so whoever sees the pointer also
// sees the filled record.
const AudioScriptingClasses& GetAudioScriptingClasses();
// Test each member by itself: one failed lookup does not stop the others, so a record can be
// partly null.
const IMGUIScriptingClasses& GetIMGUIScriptingClasses();
// The record is handed out as const and is not written after it is published. New lookup results
// go into a new record, which is why a reader never sees members change under it.
const TextScriptingClasses& GetTextScriptingClasses();
// After a reset, the next call finds a null pointer, builds a new record and registers its
// callbacks again. References obtained before the reset point to freed memory.
const CanvasScriptingClasses& GetCanvasScriptingClasses();

// The class cache lists: the rebuild list (one builder per module record) and the reset list (frees
// the record and nulls its pointer). 64 entries each.
using ScriptingCacheCallback = void (*)();
// The builder may run many times, so it has to replace its earlier result rather than assume that
// there is none; the reset has to leave the cache in a state from which the next access builds and
// registers again. Register a pair once per build-up: the accessors do so only when their pointer
// is null. Single pairs cannot be taken out, since only a reset empties the lists. The eight
// module records use up to 8 of the 64 entries in each list.
void RegisterScriptingCacheCleanup(ScriptingCacheCallback builder, ScriptingCacheCallback reset);
// Runs every registered builder in registration order (VortanManager's load).
void RebuildScriptingClassCaches();
// Runs every registered reset; the program never does, tests do.
void ResetScriptingClassCaches();

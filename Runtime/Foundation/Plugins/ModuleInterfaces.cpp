/*
 * Holds one global pointer for each installable module and hands it out through a getter and
 * setter pair, along with the destructor bodies the interfaces need. A module becomes visible to
 * the rest of the engine when its setter runs and disappears when null is set. The setters only
 * overwrite the pointer: they don't delete or notify the previous object.
 */
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"

#include "Runtime/Foundation/Plugins/VRDeviceInterface.h"

// Pure virtual destructors still need a body: the implementations' destructors call them.
IAnimation::~IAnimation() = default;
// A new interface with a pure virtual destructor needs its own line here, or a program with a
// class implementing it fails to link.
IAnimationStateNetworkProvider::~IAnimationStateNetworkProvider() = default;
IAudio::~IAudio() = default;
ICloth::~ICloth() = default;
IIMGUI::~IIMGUI() = default;
IParticleSystem::~IParticleSystem() = default;
IPhysics::~IPhysics() = default;
IPhysics2D::~IPhysics2D() = default;
IRaycast::~IRaycast() = default;
TextRendering::ITextRendering::~ITextRendering() = default;

namespace
{
// Null at process start (constant-initialised).
IAnimation* g_IAnimation = nullptr;
// Set separately from the animation module's object, so having one doesn't prove the other is
// there; test this pointer itself before calling it.
AnimatorSkinJobFunction g_AnimatorSkinJob = nullptr;
IAnimationStateNetworkProvider* g_IAnimationStateNetworkProvider = nullptr;
IAudio* g_IAudio = nullptr;
ICloth* g_ICloth = nullptr;
// This interface has no destructor body above because its destructor is protected, non-virtual and
// defaulted in the class. Code outside the module therefore can't delete the object through this
// pointer.
IRealtimeGI* g_IRealtimeGI = nullptr;
IIMGUI* g_IIMGUI = nullptr;
IParticleSystem* g_IParticleSystem = nullptr;
IPhysics* g_IPhysics = nullptr;
IPhysics2D* g_IPhysics2D = nullptr;
IRaycast* g_IRaycast = nullptr;
TextRendering::ITextRendering* g_ITextRendering = nullptr;
}

// These are plain reads and writes, so a setter must not run while another thread may be in the
// matching getter.
IAnimation* GetIAnimation() { return g_IAnimation; }
AnimatorSkinJobFunction GetAnimatorSkinJobFunction() { return g_AnimatorSkinJob; }
void SetAnimatorSkinJobFunction(AnimatorSkinJobFunction function) { g_AnimatorSkinJob = function; }
void SetIAnimation(IAnimation* module) { g_IAnimation = module; }
IAnimationStateNetworkProvider* GetIAnimationStateNetworkProvider() { return g_IAnimationStateNetworkProvider; }
void SetIAnimationStateNetworkProvider(IAnimationStateNetworkProvider* module) { g_IAnimationStateNetworkProvider = module; }
IAudio* GetIAudio() { return g_IAudio; }
void SetIAudio(IAudio* module) { g_IAudio = module; }
ICloth* GetICloth() { return g_ICloth; }
void SetICloth(ICloth* module) { g_ICloth = module; }
IRealtimeGI* GetIRealtimeGI() { return g_IRealtimeGI; }
void SetIRealtimeGI(IRealtimeGI* module) { g_IRealtimeGI = module; }
IIMGUI* GetIIMGUI() { return g_IIMGUI; }
void SetIIMGUI(IIMGUI* module) { g_IIMGUI = module; }
IParticleSystem* GetIParticleSystem() { return g_IParticleSystem; }
void SetIParticleSystem(IParticleSystem* module) { g_IParticleSystem = module; }
IPhysics* GetIPhysics() { return g_IPhysics; }
void SetIPhysics(IPhysics* module) { g_IPhysics = module; }
IPhysics2D* GetIPhysics2D() { return g_IPhysics2D; }
void SetIPhysics2D(IPhysics2D* module) { g_IPhysics2D = module; }
IRaycast* GetIRaycast() { return g_IRaycast; }
void SetIRaycast(IRaycast* module) { g_IRaycast = module; }
TextRendering::ITextRendering* GetTextRenderingInterface() { return g_ITextRendering; }
void SetTextRenderingInterface(TextRendering::ITextRendering* module) { g_ITextRendering = module; }

// Installed by a VR implementation; none by default.
static VRDeviceInterface* g_VRDeviceInterface = nullptr;
VRDeviceInterface* GetVRDeviceInterface() { return g_VRDeviceInterface; }
// Replacing a device leaves the earlier one alive, so whoever installed it still has to destroy
// it.
void SetVRDeviceInterface(VRDeviceInterface* device) { g_VRDeviceInterface = device; }

// No module of this engine implements these.
TerrainModuleInterface* GetTerrainModuleInterface() { return nullptr; }
// No slot or setter stands behind these getters, so their answer is constant. The forward
// declarations are enough to return a null pointer.
RendererCullingInterface* GetRendererCullingInterface() { return nullptr; }
FramePreUpdateInterface* GetFramePreUpdateInterface() { return nullptr; }
PauseResumeInterface* GetPauseResumeInterface() { return nullptr; }

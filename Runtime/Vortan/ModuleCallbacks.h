#pragma once

#include "Runtime/Foundation/Containers/FixedCallbackList.h"

// The engine's modules contribute their start-up and shut-down through one record: each module's
// registration function appends its callbacks, the engine start runs the initialise list once and the
// player cleanup the cleanup list. Main thread, during start-up and cleanup.
struct ModuleCallbacks
{
    FixedCallbackList initialize;          // void()
    FixedCallbackList passThrough;         // void*(void*): returns its argument; nothing runs this list
    FixedCallbackList cleanup;             // void()
    FixedCallbackList afterRegistration;   // void(ModuleCallbacks*): run once after the modules registered
    bool initialized = false;
};

// The pass-through every module registers: returns its argument.
void* ModulePassThrough(void* argument);

// The process-wide record, made on first call; the init/cleanup registry's cleanup destroys it.
ModuleCallbacks& GetModuleCallbacks();

// Once per record: registers the modules, runs the registry's pending initialisations and the
// after-registration list. The engine start (then the initialise list) and the player cleanup (then
// the cleanup list) both call it first.
void InitializeModules(ModuleCallbacks& callbacks);

// The modules, registered in this order by RegisterStaticModules. A module whose subsystem is not in
// the engine yet registers callbacks that do nothing until it arrives.
#define TAVIX_STATIC_MODULES(X)                                                                                  \
    X(Animation)                                                                                                 \
    X(Audio)                                                                                                     \
    X(Cloth)                                                                                                     \
    X(CloudWebServices)                                                                                          \
    X(ParticleSystem)                                                                                            \
    X(Physics)                                                                                                   \
    X(Physics2D)                                                                                                 \
    X(TextRendering)                                                                                             \
    X(UI)                                                                                                        \
    X(Analytics)                                                                                                 \
    X(Connect)                                                                                                   \
    X(IMGUI)                                                                                                     \
    X(JSONSerialize)                                                                                             \
    X(WebRequest)                                                                                                \
    X(ProceduralTextures)

// Modules defined in their own subsystem's folder register through these.
void RegisterModule_Physics2D(ModuleCallbacks& callbacks);

void RegisterStaticModules(ModuleCallbacks& callbacks);

// Registrations of modules above the script bridge, defined in their own folders.
void RegisterModule_Physics(ModuleCallbacks& callbacks); // Runtime/Physics/PhysicsModule.cpp
void RegisterModule_Cloth(ModuleCallbacks& callbacks);   // Runtime/Physics/ClothModule.cpp
void RegisterModule_ParticleSystem(ModuleCallbacks& callbacks); // Runtime/Particles/ParticlesModule.cpp
void RegisterModule_Animation(ModuleCallbacks& callbacks);      // Runtime/Animation/AnimationModule.cpp
void RegisterModule_WebRequest(ModuleCallbacks& callbacks);     // Runtime/Services/WebRequest/WebRequestModule.cpp
void RegisterModule_ProceduralTextures(ModuleCallbacks& callbacks); // Runtime/Textures/Procedural/Module/ProceduralModule.cpp
void RegisterModule_TextRendering(ModuleCallbacks& callbacks); // Runtime/Text/TextRenderingModule.cpp
void RegisterModule_IMGUI(ModuleCallbacks& callbacks);         // Runtime/ImmediateGui/IMGUIModule.cpp

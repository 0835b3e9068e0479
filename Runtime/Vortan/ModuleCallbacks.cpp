/*
 * Keeps one record of module callbacks and fills it once. The holder is set up during static
 * initialisation and the first access creates the record. InitializeModules then expands the
 * module list into one registration call per module, runs the pending init callbacks and finally
 * the after-registration list. The initialise and cleanup lists are only filled here, not run.
 */
#include "Runtime/Vortan/ModuleCallbacks.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/StaticObjectHolder.h"

namespace
{
StaticObjectHolder g_ModuleCallbacksHolder = MakeStaticObjectHolder<ModuleCallbacks>(MemoryLabel::Manager);

struct ModuleCallbacksSetUp
{
    // The holder above is constructed first, because objects of one source file are initialised in
    // order of declaration.
    ModuleCallbacksSetUp()
    {
        g_ModuleCallbacksHolder.SetUp("Modules", "ModuleCallbacks", kStaticObjectCreateOnFirstAccess, 0);
    }
} s_ModuleCallbacksSetUp;

void DoNothing()
{
}

// Modules whose subsystem is not part of the engine yet, and the ones that never need a step.
void RegisterPlainModule(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&DoNothing, nullptr, nullptr);
    callbacks.cleanup.Register(&DoNothing, nullptr, nullptr);
}

// Script fields move through the JSON back-ends with lists that every class's cache builds.
void RegisterModule_JSONSerialize(ModuleCallbacks& callbacks)
{
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.initialize.Register(&RegisterJsonScriptFieldBuilders, nullptr, nullptr);
    callbacks.cleanup.Register(&UnregisterJsonScriptFieldBuilders, nullptr, nullptr);
}

} // namespace

// The audio module registers itself (Runtime/Audio/AudioModule.cpp).
void RegisterModule_Audio(ModuleCallbacks& callbacks);

namespace
{
#define TAVIX_PLAIN_MODULE(Name) \
    [[maybe_unused]] void RegisterModule_##Name(ModuleCallbacks& callbacks) { RegisterPlainModule(callbacks); }
TAVIX_PLAIN_MODULE(CloudWebServices)
TAVIX_PLAIN_MODULE(UI)
TAVIX_PLAIN_MODULE(Analytics)
TAVIX_PLAIN_MODULE(Connect)
#undef TAVIX_PLAIN_MODULE
} // namespace

void* ModulePassThrough(void* argument)
{
    return argument;
}

ModuleCallbacks& GetModuleCallbacks()
{
    return *static_cast<ModuleCallbacks*>(g_ModuleCallbacksHolder.GetOrCreate());
}

void RegisterStaticModules(ModuleCallbacks& callbacks)
{
// Pastes the name into a call, so X(UI) becomes RegisterModule_UI(callbacks). A name added to the
// list needs a function of that form, or the build fails.
#define TAVIX_REGISTER_MODULE(Name) RegisterModule_##Name(callbacks);
    TAVIX_STATIC_MODULES(TAVIX_REGISTER_MODULE)
#undef TAVIX_REGISTER_MODULE
}

void InitializeModules(ModuleCallbacks& callbacks)
{
    if (callbacks.initialized)
        return;
    RegisterStaticModules(callbacks);
    RunInitCallbacks();
    callbacks.afterRegistration.Invoke(&callbacks);
    // Set last, so callbacks run above must not call InitializeModules on this record: the flag
    // would still be false and the modules would register twice.
    callbacks.initialized = true;
}

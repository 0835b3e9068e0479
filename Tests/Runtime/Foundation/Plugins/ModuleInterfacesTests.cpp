/*
 * Checks the global slots through which the engine reaches optional modules. Every slot has a
 * getter and a setter, and a module is present exactly while its pointer is set. Minimal fakes
 * stand in for the modules; the tests only compare their addresses and never call their methods.
 * Each test must leave the slots as it found them, since they are shared by the whole process.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"

namespace
{
// Enough for interfaces without pure virtual methods. An interface that has some needs a
// specialisation below, or its fake would be abstract and couldn't be created.
template <class Interface>
class FakeModule final : public Interface
{
};

// The audio interface has operations: the fake answers each with nothing.
template <>
class FakeModule<IParticleSystem> final : public IParticleSystem
{
public:
    void WaitForParticleJobs() override {}
};

// A specialisation has to appear before the first use of FakeModule with that interface. A new
// pure virtual method in the interface, or a changed signature, stops the build here until the
// fake follows.
template <>
class FakeModule<IAudio> final : public IAudio
{
public:
    void SetPause(bool) override {}
    void SetPlayerPause(bool) override {}
    void FixedUpdate() override {}
    void Update() override {}
    void OnFocusChanged() override {}
    void OnEndOfFrame() override {}
    void OnSceneLoading() override {}
    void NotifyRegistryA() override {}
    void NotifyRegistryB() override {}
    // Return values in these fakes are placeholders that satisfy the signatures; no test depends
    // on them.
    AudioClip* CreateAudioClipFromStream(void*, const char*, bool, bool, int) override { return nullptr; }
    bool IsSupportedAudioType(const char*) override { return false; }
    AudioKit::DSP* GetCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateCustomFilter(VortanBehaviour*) override { return nullptr; }
    void DestroyCustomFilter(AudioCustomFilter*) override {}
    AudioKit::DSP* GetExistingCustomFilterDSP(AudioCustomFilter*) override { return nullptr; }
    int SetDSPBypass(AudioKit::DSP*, bool) override { return 0; }
    void ReloadSettings(int) override {}
    bool SelectOutputDevice(const AudioKit::Guid*) override { return false; }
    void SetRequestedOutputDevice(const AudioKit::Guid*) override {}
    int GetOutputDeviceCount() override { return 0; }
    bool IsAudioDisabled() override { return true; }
};

template <>
class FakeModule<IAnimation> final : public IAnimation
{
public:
    bool MapBonesToSkeleton(Animator*, const uint32_t*, size_t, int16_t*) override { return false; }
    void RegisterBinding(int32_t, int32_t, IAnimationBinding*) override {}
    JobTicket* GetAnimatorMember(Animator*) override { return nullptr; }
};

template <>
class FakeModule<IAnimationStateNetworkProvider> final : public IAnimationStateNetworkProvider
{
public:
    int GetStateCount(Object*) override { return 0; }
    void GetStates(Object*, void*, int) override {}
    void SetStates(Object*, const void*, int) override {}
};

template <>
class FakeModule<IRealtimeGI> final : public IRealtimeGI
{
public:
    bool UpdateRendererEmissive(Renderer*, const ColorRGBAf*) override { return false; }
    bool QueueRendererAlbedoUpdate(int) override { return false; }
    void LoadSceneGI(int) override {}
    void LoadGIData(const core::string&) override {}
    void QueueAllAlbedoUpdates() override {}
};

// A module sets its slot when it starts and clears it when it stops.
template <class Interface>
void ExpectSlotFollowsTheModule(Interface* (*get)(), void (*set)(Interface*), const char* name)
{
    // The slot has to be empty on entry, so a module that is already running must be taken out
    // first. Getter and setter share one template parameter, so a pair from two different
    // interfaces doesn't compile.
    EXPECT_EQ(get(), nullptr) << name << " before start";
    // Lives only as long as this call. The slot is cleared again below, as it would otherwise keep
    // a pointer to a destroyed object.
    FakeModule<Interface> module;
    set(&module);
    EXPECT_EQ(get(), &module) << name;
    set(nullptr);
    EXPECT_EQ(get(), nullptr) << name << " after cleanup";
}
}

TEST(ModuleInterfaces, EachSlotHoldsWhatItsModuleSet)
{
    ExpectSlotFollowsTheModule(GetIAnimation, SetIAnimation, "IAnimation");
    ExpectSlotFollowsTheModule(GetIAnimationStateNetworkProvider, SetIAnimationStateNetworkProvider,
                               "IAnimationStateNetworkProvider");
    ExpectSlotFollowsTheModule(GetIAudio, SetIAudio, "IAudio");
    ExpectSlotFollowsTheModule(GetICloth, SetICloth, "ICloth");
    // The GI module publishes itself at engine start: its slot is taken aside for the check.
    IRealtimeGI* const started = GetIRealtimeGI();
    // The helper expects an empty slot at the start.
    SetIRealtimeGI(nullptr);
    ExpectSlotFollowsTheModule(GetIRealtimeGI, SetIRealtimeGI, "IRealtimeGI");
    // The helper leaves the slot null, so the running module is put back for whatever uses it
    // later in this process.
    SetIRealtimeGI(started);
    ExpectSlotFollowsTheModule(GetIIMGUI, SetIIMGUI, "IIMGUI");
    ExpectSlotFollowsTheModule(GetIParticleSystem, SetIParticleSystem, "IParticleSystem");
    ExpectSlotFollowsTheModule(GetIPhysics, SetIPhysics, "IPhysics");
    ExpectSlotFollowsTheModule(GetIPhysics2D, SetIPhysics2D, "IPhysics2D");
    ExpectSlotFollowsTheModule(GetIRaycast, SetIRaycast, "IRaycast");
    ExpectSlotFollowsTheModule(GetTextRenderingInterface, SetTextRenderingInterface, "ITextRendering");
}

TEST(ModuleInterfaces, SlotsAreIndependent)
{
    FakeModule<IAudio> audio;
    SetIAudio(&audio);
    // Both physics slots must stay null while the audio slot is set; a setter writing to a shared
    // or wrong slot would show up here.
    EXPECT_EQ(GetIPhysics(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    // Cleared before audio goes out of scope, so no later test finds a dangling pointer.
    SetIAudio(nullptr);
}

/*
 * Tests how modules install and remove their interfaces through a set of callbacks, and how a
 * static object holder stores its name and creates its object. Both touch process-wide state: the
 * first test puts the text, GUI and particle interfaces back at its end, and the holders' objects
 * outlive the second.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Vortan/ModuleCallbacks.h"
#include "Runtime/Vortan/StaticObjectHolder.h"

namespace
{
// Counts its living instances, so an object created too early or twice shows in the number.
struct Counted
{
    Counted() { ++s_Alive; }
    ~Counted() { --s_Alive; }
    static inline int s_Alive = 0;
};
} // namespace

TEST(ModuleCallbacks, ModulesRegisterOnceAndTheirInterfacesComeAndGo)
{
    ModuleCallbacks callbacks;
    InitializeModules(callbacks);
    // The second call adds nothing: the counts below stay at 15 instead of reaching 30.
    InitializeModules(callbacks);
    EXPECT_TRUE(callbacks.initialized);
    EXPECT_EQ(callbacks.initialize.GetCount(), 15u);
    EXPECT_EQ(callbacks.cleanup.GetCount(), 15u);
    EXPECT_EQ(callbacks.passThrough.GetCount(), 15u);

    TextRendering::ITextRendering* before = GetTextRenderingInterface();
    IIMGUI* imguiBefore = GetIIMGUI();
    IParticleSystem* particlesBefore = GetIParticleSystem();
    // Cleared first, so that a pointer found after the invocation was set by it.
    SetTextRenderingInterface(nullptr);
    SetIIMGUI(nullptr);
    SetIParticleSystem(nullptr);
    callbacks.initialize.Invoke();
    EXPECT_NE(GetTextRenderingInterface(), nullptr);
    EXPECT_NE(GetIIMGUI(), nullptr);
    EXPECT_NE(GetIAudio(), nullptr);
    EXPECT_NE(GetIParticleSystem(), nullptr);
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetTextRenderingInterface(), nullptr);
    EXPECT_EQ(GetIIMGUI(), nullptr);
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(GetIParticleSystem(), nullptr);
    SetTextRenderingInterface(before);
    SetIIMGUI(imguiBefore);
    SetIParticleSystem(particlesBefore);
}

TEST(StaticObjectHolder, KeepsShortNamesAndCreatesWhenTheModeSays)
{
    // Static, as holders are: the process registry destroys their objects at its cleanup.
    static StaticObjectHolder holder = MakeStaticObjectHolder<Counted>(MemoryLabel::Manager);
    const std::string longName(40, 'n');
    holder.SetUp("Area", longName.c_str(), kStaticObjectCreateOnFirstAccess, 0);
    // Of the 40 characters the holder keeps the first 31.
    EXPECT_EQ(std::string(holder.GetObjectName()), std::string(31, 'n'));
    EXPECT_EQ(holder.Get(), nullptr) << "created on first access only";
    void* object = holder.GetOrCreate();
    EXPECT_EQ(holder.GetOrCreate(), object);
    EXPECT_EQ(Counted::s_Alive, 1);

    static StaticObjectHolder now = MakeStaticObjectHolder<Counted>(MemoryLabel::Manager);
    now.SetUp("Area", "Now", kStaticObjectCreateNow, 0);
    EXPECT_NE(now.Get(), nullptr);
    // The first holder is static and its object still lives, so the second object makes two.
    EXPECT_EQ(Counted::s_Alive, 2);
}

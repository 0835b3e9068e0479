/*
 * Checks the default values of GISettings, the rule that decides whether realtime lighting is in
 * use, and the gathering of renderers that were created at run time rather than loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/GI/GISettings.h"

TEST(GISettingsTests, DefaultsAndResetRestoreThem)
{
    GISettings settings;
    settings.m_BounceScale = 3.0f;
    settings.m_EnvironmentLightingMode = 1;
    settings.m_EnableBakedLightmaps = false;
    settings.Reset();
    const GISettings defaults;
    // The same checks run on a reset object and on a new one, so Reset and the initial values
    // cannot drift apart unnoticed.
    for (const GISettings* s : std::initializer_list<const GISettings*>{&settings, &defaults})
    {
        EXPECT_EQ(s->m_BounceScale, 1.0f);
        EXPECT_EQ(s->m_IndirectOutputScale, 1.0f);
        EXPECT_EQ(s->m_AlbedoBoost, 1.0f);
        EXPECT_EQ(s->m_TemporalCoherenceThreshold, 1.0f);
        EXPECT_EQ(s->m_EnvironmentLightingMode, 0u);
        EXPECT_TRUE(s->m_EnableBakedLightmaps);
        EXPECT_TRUE(s->m_EnableRealtimeLightmaps);
    }
    EXPECT_EQ(GetGISettings().m_AlbedoBoost, 1.0f);
}

TEST(GISettingsTests, UsesRealtimeLighting)
{
    struct Case
    {
        bool realtime, baked;
        uint32_t mode;
        bool expected;
    };
    // Without realtime lightmaps the answer is false. With them, it turns false only when baked
    // lightmaps are on and the mode is 1.
    const Case cases[] = {
        {true, true, 0, true},   {true, true, 1, false},   {true, false, 1, true},
        {false, true, 0, false}, {false, false, 1, false}, {false, false, 0, false},
    };
    for (const Case& c : cases)
    {
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnvironmentLightingMode = c.mode;
        EXPECT_EQ(settings.UsesRealtimeLighting(), c.expected) << c.realtime << c.baked << c.mode;
    }
}

TEST(GISettingsTests, CollectRuntimeRenderersSkipsLoadedOnesAndAppends)
{
    MeshRenderer* loaded = NewObject<MeshRenderer>();
    // The persistent flag is what marks a renderer as loaded here; the second one is left without
    // it.
    loaded->SetIsPersistent(true);
    MeshRenderer* made = NewObject<MeshRenderer>();
    // Serves only as a recognisable address and must not be dereferenced. Finding it still at
    // index 0 shows that the call appends.
    Object* marker = reinterpret_cast<Object*>(uintptr_t(16));
    dynamic_array<Object*> out(MemoryLabel::Renderer);
    out.push_back(marker);
    CollectRuntimeRenderers(out);
    // Only a lower bound, because renderers from elsewhere in the process may be collected as
    // well.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], marker);
    EXPECT_NE(std::find(out.begin(), out.end(), made), out.end());
    EXPECT_EQ(std::find(out.begin(), out.end(), loaded), out.end());
    loaded->SetIsPersistent(false);
    DestroyAndFreeObject(loaded);
    DestroyAndFreeObject(made);
}

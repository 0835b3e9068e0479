/*
 * Runs the material fader and the timed destroyer through stepped script frames and checks alpha,
 * shader and object lifetime after each step. The fixture registers a small set of shaders first,
 * because the fade counterpart is found by name and the materials are built on those shaders. Each
 * fading test builds materials, hands them to a new object before the first frame, then advances
 * time with Frame or Frames. The expected alphas of the second test imply a step of 0.125, and the
 * frame counts in the other tests rely on the same step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/EngineApi/Material.h"
#include "Scripts/Support/Fading/MaterialFader.h"
#include "Tests/Common/ScriptFrames.h"
#include "Tests/Scripts/Support/MappedTestShaders.h"

namespace Api = TavixEngine;
using Support::DestroyOnFadeEnd;
using Support::MaterialFader;
using Support::TimedSelfDestroy;

namespace
{
const std::string kTintProperty = "{\"name\": \"_TintColor\", \"type\": \"Color\", \"default\": [1, 1, 1, 1]}";

// Frames over a script mapper holding shaders with and without fade counterparts.
class Fading : public ScriptFrames
{
protected:
    // The base comes up first and Install must precede every Shader call, since Add registers into
    // the installed set.
    void SetUp() override
    {
        ScriptFrames::SetUp();
        m_Shaders.Install();
        m_Lit = Shader("Test/Lit", kColorProperty);
        m_FadeLit = Shader("Fade/Test/Lit", kColorProperty);
        // Has only the tint property and no registered "Fade/Test/Tinted", so it covers both the
        // fallback colour and the unchanged shader.
        m_Tinted = Shader("Test/Tinted", kTintProperty);
        m_Plain = Shader("Test/Plain", "");
        // Dropping "Builtin/" leaves "Fade/Test/Other", which is already a fade name, so the
        // lookup must give null.
        m_BuiltinFade = Shader("Builtin/Fade/Test/Other", kColorProperty);
    }
    void TearDown() override
    {
        // The base goes down while the shaders are still installed; only then are they removed.
        ScriptFrames::TearDown();
        m_Shaders.Remove();
    }

    Api::Shader* Shader(const std::string& name, const std::string& properties) { return m_Shaders.Add(name, properties); }
    // An object with a fader over the given materials; not one of the hosts, since it destroys itself.
    static Api::GameObject* Faded(System::ArrayOf<Api::Material*>* materials, float delay, float duration, bool swap)
    {
        auto* object = VortanNew<Api::GameObject>(System::String::New("Faded"));
        // The fields are filled in after the component is added, so this relies on the fader
        // reading them no earlier than the next frame.
        MaterialFader* fader = object->AddComponentOfType<MaterialFader>();
        fader->materials = materials;
        fader->delay = delay;
        fader->duration = duration;
        fader->swapShaders = swap;
        object->AddComponentOfType<DestroyOnFadeEnd>();
        return object;
    }
    static System::ArrayOf<Api::Material*>* Materials(std::initializer_list<Api::Material*> list)
    {
        auto* array = System::ArrayOf<Api::Material*>::New(static_cast<int64_t>(list.size()));
        int64_t i = 0;
        for (Api::Material* material : list)
            (*array)[i++] = material;
        return array;
    }
    static System::String* Name(const char* text) { return System::String::New(text); }

    MappedTestShaders m_Shaders;
    Api::Shader* m_Lit = nullptr;
    Api::Shader* m_FadeLit = nullptr;
    Api::Shader* m_Tinted = nullptr;
    Api::Shader* m_Plain = nullptr;
    Api::Shader* m_BuiltinFade = nullptr;
};
} // namespace

TEST_F(Fading, FadeShadersFollowTheNamingRuleAndAreLookedUpOnce)
{
    EXPECT_EQ(MaterialFader::FindFadeShader(m_Lit), m_FadeLit);
    EXPECT_EQ(MaterialFader::FindFadeShader(m_FadeLit), nullptr) << "a fade shader has no counterpart";
    EXPECT_EQ(MaterialFader::FindFadeShader(m_BuiltinFade), nullptr) << "the built-in prefix is dropped first";
    EXPECT_EQ(MaterialFader::FindFadeShader(m_Plain), nullptr);
    // FindFadeShader returns null for both a cached miss and a first miss, so only the key's
    // presence shows that the miss was stored.
    EXPECT_TRUE(MaterialFader::fadeShaderCache->ContainsKey(m_Plain)) << "a null is cached too";
    // A counterpart that appears later is never seen: the answer is cached.
    Shader("Fade/Test/Plain", "");
    EXPECT_EQ(MaterialFader::FindFadeShader(m_Plain), nullptr);
    // Shows that the new shader can really be found by name, so the null above can only come from
    // the cache.
    EXPECT_NE(Api::Shader::Find(Name("Fade/Test/Plain")), nullptr);
}

TEST_F(Fading, AlphaFallsFrameByFrameThenTheObjectGoes)
{
    auto* lit = VortanNew<Api::Material>(m_Lit);
    auto* tinted = VortanNew<Api::Material>(m_Tinted);
    auto* plain = VortanNew<Api::Material>(m_Plain);
    // Three different channel values make it visible if the fade touches anything but alpha.
    lit->SetColorByName(Name(Support::kMainColourProperty), Api::Color(0.2f, 0.4f, 0.6f, 1.0f));
    Api::GameObject* object = Faded(Materials({lit, tinted, plain}), 0.0f, 0.5f, true);

    std::vector<float> alphas;
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        alphas.push_back(lit->GetColorByName(Name(Support::kMainColourProperty)).a);
        EXPECT_EQ(tinted->GetColorByName(Name(Support::kTintColourProperty)).a, alphas.back()) << "the tint when no main colour";
        ASSERT_TRUE(Api::Object::IsAlive(object)) << i;
    }
    // Alpha is 1 - elapsed / duration: at 0, 0.125, 0.25 and 0.375 of 0.5 this gives 1, 0.75, 0.5
    // and 0.25, all exact in binary, so plain equality works.
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));
    EXPECT_EQ(lit->get_shader(), m_FadeLit);
    EXPECT_EQ(tinted->get_shader(), m_Tinted) << "no counterpart: unchanged";
    const Api::Color rgb = lit->GetColorByName(Name(Support::kMainColourProperty));
    EXPECT_FLOAT_EQ(rgb.r, 0.2f);
    EXPECT_FLOAT_EQ(rgb.b, 0.6f);
    Frames(2); // the message at elapsed 0.5, then the deferred destroy
    EXPECT_FALSE(Api::Object::IsAlive(object));
    // The end is detected before another alpha is written, so the value of the fourth frame
    // remains on the material.
    EXPECT_EQ(lit->GetColorByName(Name(Support::kMainColourProperty)).a, 0.25f) << "never exactly 0";
}

TEST_F(Fading, ADelayWaitsAndAZeroDurationEndsBeforeAnyAlpha)
{
    auto* lit = VortanNew<Api::Material>(m_Lit);
    lit->SetColorByName(Name(Support::kMainColourProperty), Api::Color(1.0f, 1.0f, 1.0f, 0.9f));
    Api::GameObject* object = Faded(Materials({lit}), 0.3f, 0.0f, false);
    // Two steps cover at most 0.25 of the 0.3 delay; the three after them pass it and leave room
    // for the deferred destroy.
    Frames(2);
    EXPECT_TRUE(Api::Object::IsAlive(object)) << "still waiting";
    Frames(3);
    EXPECT_FALSE(Api::Object::IsAlive(object));
    // With a zero duration no alpha is ever computed, so the starting 0.9 survives; an initial
    // write of 1 would show here.
    EXPECT_EQ(lit->GetColorByName(Name(Support::kMainColourProperty)).a, 0.9f);
    EXPECT_EQ(lit->get_shader(), m_Lit) << "swapping was off";

    // No receiver needed: a fader without the destroyer just ends.
    auto* keeper = Host("Keeper");
    MaterialFader* fader = keeper->AddComponentOfType<MaterialFader>();
    fader->materials = Materials({lit});
    fader->duration = 0.0f;
    Frames(2);
    EXPECT_TRUE(Api::Object::IsAlive(keeper));
}

TEST_F(Fading, TimedSelfDestroyWaitsAtLeastOnce)
{
    auto* soon = VortanNew<Api::GameObject>(Name("Soon"));
    soon->AddComponentOfType<TimedSelfDestroy>();
    auto* later = VortanNew<Api::GameObject>(Name("Later"));
    // Four steps of 0.125 make up this delay, so the object must outlive the first three frames
    // and be gone after seven.
    later->AddComponentOfType<TimedSelfDestroy>()->delay = 0.5f;
    Frame();
    EXPECT_TRUE(Api::Object::IsAlive(soon)) << "survives its start step";
    Frames(2);
    EXPECT_FALSE(Api::Object::IsAlive(soon));
    EXPECT_TRUE(Api::Object::IsAlive(later));
    Frames(4);
    EXPECT_FALSE(Api::Object::IsAlive(later));
}

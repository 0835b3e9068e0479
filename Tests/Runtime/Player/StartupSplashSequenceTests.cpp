/*
 * Plays splash sequences against a simulated clock and compares the phase and logo changes they
 * show with tables of expected ones. The fixture owns a few sprites; Settings turns a list of logo
 * kinds into splash settings, Play runs a sequence over them, and Label reduces the logo on show
 * to one character for the recorded change. A further fixture test drives the sequence through
 * IsDone alone, which both starts and advances it. The last test uses no fixture and asks the
 * global functions instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/StartupSplashSequence.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The sequence driven in quarter seconds (exact in binary, so a phase ends on a step) from a clock
// that does not start at 0.
constexpr double kStart = 10.0;
// The expected times are all multiples of this step, which is why they can be compared without a
// tolerance. A logo of 2.1 s could only be seen to end at 2.25.
constexpr double kStep = 0.25;
// Bounds the loop in Play: a sequence that never reaches kSplashDone stops after 30 simulated
// seconds and fails on its list of changes instead of hanging. The longest case needs 6.5.
constexpr double kGiveUp = 30.0;

// A phase change as the sequence shows it: seconds from the start, phase, and the logo on show
// ('E' the engine logo, 'A'/'B' project logos, '-' none).
struct Change
{
    double at;
    int phase;
    char logo;
    bool operator==(const Change&) const = default;
};

// GoogleTest has no printer for Change and would show raw bytes, so failure messages add this
// text, for example "(2.500000, 3, -)" for the end of the engine logo case.
std::string Describe(const std::vector<Change>& changes)
{
    std::string text;
    for (const Change& c : changes)
        text += "(" + std::to_string(c.at) + ", " + std::to_string(c.phase) + ", " + c.logo + ") ";
    return text;
}

// The logos a case lists: a project sprite with a texture, the engine sprite, an id that resolves to
// nothing, a sprite without texture.
enum LogoKind
{
    kLogoA,
    kLogoB,
    kLogoEngine,
    kLogoUnresolved,
    kLogoWithoutTexture
};
struct LogoEntry
{
    LogoKind kind;
    float duration;
};

class StartupSplashSequenceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Texture = NewObject<Texture2D>();
        for (Sprite** sprite : {&m_A, &m_B, &m_Engine, &m_NoTexture})
            *sprite = NewObject<Sprite>();
        // m_NoTexture is left out here, since it serves the kLogoWithoutTexture entries.
        for (Sprite* sprite : {m_A, m_B, m_Engine})
            sprite->GetRenderData().texture = PPtr<Texture2D>(m_Texture);
    }
    void TearDown() override
    {
        for (Object* object : std::initializer_list<Object*>{m_A, m_B, m_Engine, m_NoTexture, m_Texture})
            DestroyAndFreeObject(object);
    }

    // Leaves m_ShowTavixSplashScreen at its default; the test of the disabled splash sets it
    // itself.
    SplashScreenSettings Settings(bool showEngineLogo, const std::vector<LogoEntry>& logos) const
    {
        SplashScreenSettings settings;
        settings.m_ShowTavixSplashLogo = showEngineLogo;
        for (const LogoEntry& entry : logos)
        {
            PPtr<Sprite> sprite;
            switch (entry.kind)
            {
            case kLogoA: sprite = PPtr<Sprite>(m_A); break;
            case kLogoB: sprite = PPtr<Sprite>(m_B); break;
            case kLogoEngine: sprite = PPtr<Sprite>(m_Engine); break;
            // Made from a bare instance ID, so the reference is not empty and yet finds no object.
            case kLogoUnresolved: sprite = PPtr<Sprite>(kNoSuchObject); break;
            case kLogoWithoutTexture: sprite = PPtr<Sprite>(m_NoTexture); break;
            }
            settings.m_SplashScreenLogos.push_back(SplashScreenLogo{sprite, entry.duration});
        }
        return settings;
    }

    // No expected table contains '?', so returning it fails the case. An 'E' therefore also proves
    // that IsShowingEngineLogo agrees with the sprite on show.
    char Label(const StartupSplashSequence& sequence) const
    {
        const Sprite* logo = sequence.GetCurrentLogo();
        if (logo == nullptr)
            return '-';
        EXPECT_NE(static_cast<Texture2D*>(logo->GetRenderData().texture), nullptr) << "a logo is never drawn from a null texture";
        if (logo == m_Engine)
            return sequence.IsShowingEngineLogo() ? 'E' : '?';
        return logo == m_A ? 'A' : logo == m_B ? 'B' : '?';
    }

    // Begins at kStart and updates every step until done; each change of phase or logo is recorded.
    std::vector<Change> Play(const SplashScreenSettings& settings, bool withEngineLogo) const
    {
        StartupSplashSequence sequence;
        std::vector<Change> changes;
        // Time is not part of the test for a change, so each entry holds the first moment its
        // phase and logo were seen together. The same logo listed twice in a row would merge into
        // one entry; the corrupt durations case alternates A, B, A and so shows each boundary.
        auto record = [&](double now) {
            const Change change{now - kStart, sequence.GetPhase(), Label(sequence)};
            if (changes.empty() || changes.back().phase != change.phase || changes.back().logo != change.logo)
                changes.push_back(change);
        };
        sequence.Begin(settings, withEngineLogo ? m_Engine : nullptr, kStart);
        record(kStart);
        // The first update runs at kStart, the same time as Begin. Without a logo this gives two
        // entries at 0: phase 1 as Begin left it, then phase 2 from the update.
        for (double now = kStart; now < kStart + kGiveUp && sequence.GetPhase() != kSplashDone; now += kStep)
        {
            // No engine logo is passed here, so an 'E' that outlasts this call shows that the
            // sequence keeps the one given to Begin.
            sequence.Update(settings, nullptr, now);
            record(now);
        }
        return changes;
    }

    static constexpr int32_t kNoSuchObject = 987654;
    Texture2D* m_Texture = nullptr;
    Sprite* m_A = nullptr;
    Sprite* m_B = nullptr;
    Sprite* m_Engine = nullptr;
    Sprite* m_NoTexture = nullptr;
};
} // namespace

TEST_F(StartupSplashSequenceTest, PhaseTimings)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        bool showEngineLogo;
        bool withEngineLogo;
        std::vector<LogoEntry> logos;
        std::vector<Change> changes;
    };
    // Phase 1 shows logos, 2 is the closing half second and 3 is done. A logo runs for its
    // duration but at least 2 s: the listed engine sprite asks for 1 and gets 2, A follows for
    // 2.25 until 4.25, and closing ends at 4.75. In the third case the missing engine sprite
    // suppresses the listed logos as well, because showEngineLogo is set.
    const Case cases[] = {
        {"the engine logo alone", true, true, {}, {{0, 1, 'E'}, {2, 2, '-'}, {2.5, 3, '-'}}},
        {"no logo at all", false, true, {}, {{0, 1, '-'}, {0, 2, '-'}, {0.5, 3, '-'}}},
        {"no engine logo in the resources", true, false, {{kLogoA, 3}, {kLogoB, 3}}, {{0, 1, '-'}, {0, 2, '-'}, {0.5, 3, '-'}}},
        {"a short logo shows 2 s", true, true, {{kLogoA, 0.5f}}, {{0, 1, 'A'}, {2, 2, '-'}, {2.5, 3, '-'}}},
        {"two logos in order", true, true, {{kLogoA, 3}, {kLogoB, 2.5f}}, {{0, 1, 'A'}, {3, 1, 'B'}, {5.5, 2, '-'}, {6, 3, '-'}}},
        {"the engine sprite as a listed logo", false, true, {{kLogoEngine, 1}, {kLogoA, 2.25f}},
         {{0, 1, 'E'}, {2, 1, 'A'}, {4.25, 2, '-'}, {4.75, 3, '-'}}},
        {"logos that do not resolve are passed over", true, true,
         {{kLogoUnresolved, 4}, {kLogoA, 2}, {kLogoWithoutTexture, 4}, {kLogoB, 2}},
         {{0, 1, 'A'}, {2, 1, 'B'}, {4, 2, '-'}, {4.5, 3, '-'}}},
        {"only unresolved logos: the engine logo", true, true, {{kLogoUnresolved, 4}}, {{0, 1, 'E'}, {2, 2, '-'}, {2.5, 3, '-'}}},
        {"corrupt durations take the minimum", true, true, {{kLogoA, -5}, {kLogoB, nan}, {kLogoA, infinity}},
         {{0, 1, 'A'}, {2, 1, 'B'}, {4, 1, 'A'}, {6, 2, '-'}, {6.5, 3, '-'}}},
    };
    for (const Case& c : cases)
    {
        const std::vector<Change> changes = Play(Settings(c.showEngineLogo, c.logos), c.withEngineLogo);
        EXPECT_EQ(changes, c.changes) << c.what << ": " << Describe(changes);
    }
}

TEST_F(StartupSplashSequenceTest, DoneAtOnceWhenDisabledAndStartedByTheFirstPollOtherwise)
{
    SplashScreenSettings settings = Settings(true, {});
    settings.m_ShowTavixSplashScreen = false;
    StartupSplashSequence sequence;
    EXPECT_TRUE(sequence.IsDone(settings, m_Engine, kStart));
    EXPECT_EQ(sequence.GetPhase(), kSplashNotStarted) << "nothing runs";

    // Enabled but never begun: the poll starts it, so input is held for its time and no longer.
    settings.m_ShowTavixSplashScreen = true;
    EXPECT_FALSE(sequence.IsDone(settings, m_Engine, kStart));
    EXPECT_EQ(sequence.GetPhase(), kSplashShowingLogos);
    EXPECT_TRUE(sequence.IsShowingEngineLogo());
    // IsDone advances the sequence by itself, as Update is not called in this test. Counted from
    // the first poll, the logo is still up at 1.75, closing starts at 2.0 and lasts until 2.5.
    EXPECT_FALSE(sequence.IsDone(settings, nullptr, kStart + 1.75));
    EXPECT_FALSE(sequence.IsDone(settings, nullptr, kStart + 2.0)); // closing now
    EXPECT_EQ(sequence.GetPhaseDuration(), StartupSplashSequence::kClosingSeconds);
    EXPECT_TRUE(sequence.IsDone(settings, nullptr, kStart + 2.5));
    // A poll begins a sequence that has not started, so a finished one must stay distinct from
    // that state or the splash would run again.
    EXPECT_TRUE(sequence.IsDone(settings, nullptr, kStart + 2.5)) << "stays done";
}

TEST(StartupSplashSequence, WithoutPlayerSettingsTheSplashIsOffAndDone)
{
    EXPECT_FALSE(IsSplashScreenEnabled());
    EXPECT_TRUE(IsSplashScreenDone());
    // Read after the IsSplashScreenDone poll, so it also shows that the poll started nothing.
    EXPECT_EQ(GetStartupSplashSequence().GetPhase(), kSplashNotStarted);
}

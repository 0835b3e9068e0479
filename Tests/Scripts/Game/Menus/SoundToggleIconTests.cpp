/*
 * Stores a sound setting, builds an icon object, runs one frame and compares the image's sprite
 * with the one expected for that setting. Changing the stored value afterwards and running another
 * frame shows that the icon does not follow it. The sprites are native objects that the fixture
 * creates and frees itself.
 */
#include <gtest/gtest.h>

#include "Runtime/Textures/Sprite.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/SoundToggleIcon.h"
#include "Scripts/UI/Core/Image.h"
#include "Tests/Common/ScriptFrames.h"

using Game::SoundToggleIcon;
namespace Api = TavixEngine;

namespace
{
class SoundToggleIconTest : public ScriptFrames
{
public:
    void TearDown() override
    {
        // The images refer to these sprites, so the base teardown goes first and the sprites are
        // freed after it.
        ScriptFrames::TearDown();
        for (::Sprite* sprite : m_Sprites)
            DestroyAndFreeObject(sprite);
    }
    Api::Sprite* NewSprite()
    {
        ::Sprite* sprite = NewObject<::Sprite>();
        m_Sprites.push_back(sprite);
        return static_cast<Api::Sprite*>(GetScriptingObjectForNative(sprite));
    }

    std::vector<::Sprite*> m_Sprites;
};
} // namespace

// The icon shows the on sprite only while the sound key holds 1, and is set once, at start.
TEST_F(SoundToggleIconTest, TheIconShowsTheSoundSettingAtStart)
{
    System::String* key = System::String::New(Game::Texts::kSoundPreferenceKey);
    struct Case
    {
        int32_t stored;
        bool on;
    };
    // The value 2 tells a comparison with 1 from a test for non-zero: it must show the off sprite.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}})
    {
        SCOPED_TRACE(c.stored);
        Api::PlayerPrefs::SetIntOrThrow(key, c.stored);
        Api::GameObject* host = Host("Icon");
        host->AddComponentOfType<Api::RectTransform>();
        host->AddComponentOfType<Api::CanvasRenderer>();
        auto* image = host->AddComponentOfType<Api::UI::Image>();
        auto* icon = host->AddComponentOfType<SoundToggleIcon>();
        // Both sprites must be set before the frame, because the icon picks one at its start.
        icon->soundOnSprite = NewSprite();
        icon->soundOffSprite = NewSprite();
        Frame();
        EXPECT_EQ(image->GetBaseSprite(), c.on ? icon->soundOnSprite : icon->soundOffSprite);
        // Stores the opposite setting: 0 and 2 become 1, and 1 becomes 0, yet the sprite must
        // stay.
        Api::PlayerPrefs::SetIntOrThrow(key, c.on ? 0 : 1);
        Frame();
        EXPECT_EQ(image->GetBaseSprite(), c.on ? icon->soundOnSprite : icon->soundOffSprite);
    }
    // Preferences outlast the scene's objects, so the last case's value is replaced before other
    // tests run.
    Api::PlayerPrefs::SetIntOrThrow(key, 0);
}

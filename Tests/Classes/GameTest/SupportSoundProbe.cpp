// The game test's sound-and-camera scene recorder: every frame it logs the layered music's three
// layers, the sound tween's source and the zooming camera; at one frame it starts the sound tween.
#include <cstdint>

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Support/Audio/LayeredMusicPlayer.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

// Start caches the music player, the tweened source and the main camera; Update touches the scene
// at a single frame, and LateUpdate samples everything afterwards. The tween is started in Update
// so that the same frame's log line already comes after the start. The scene must hold objects
// called Music and Tweened with the matching components, and a main camera.
class SupportSoundProbe : public VortanBehaviour
{
    VORTAN_CLASS(SupportSoundProbe, VortanBehaviour)

public:
    static constexpr int32_t kTweenFrame = 45;
    // Leaves 65 logged frames after the tween's start at 45.
    static constexpr int32_t kLastLoggedFrame = 110;

    void Start()
    {
        m_Music = Find("Music")->GetComponentOfType<Support::LayeredMusicPlayer>();
        m_Tweened = Find("Tweened")->GetComponentOfType<AudioSource>();
        // Looked up once: if another camera became the main one later, the log would still follow
        // this one.
        m_Camera = Camera::get_main();
        Say("music master {0:R} layers {1}", m_Music->get_Volume(), m_Music->get_Sources()->get_Count());
    }

    void Update()
    {
        // Tested for equality, not with >=, so the tween is not started again on later frames.
        if (Time::get_frameCount() == kTweenFrame)
            Support::Tweener::TweenSoundTo(m_Tweened->get_gameObject(), 0.25f, 1.5f, 1.0f);
    }

    void LateUpdate()
    {
        const int32_t frame = Time::get_frameCount();
        if (frame > kLastLoggedFrame)
            return;
        // The list is fetched anew for each line and read at 0, 1 and 2, so the player must have
        // at least three sources.
        Support::AudioSourceList* layers = m_Music->get_Sources();
        Say("sound {0}: layers {1:R} {2:R} {3:R} playing {4} {5} {6} tween {7:R} {8:R} fov {9:R}", frame,
            layers->get_Item(0)->get_volume(), layers->get_Item(1)->get_volume(), layers->get_Item(2)->get_volume(),
            layers->get_Item(0)->get_isPlaying(), layers->get_Item(1)->get_isPlaying(), layers->get_Item(2)->get_isPlaying(),
            m_Tweened->get_volume(), m_Tweened->get_pitch(), m_Camera->get_fieldOfView());
    }

private:
    static GameObject* Find(const char* name) { return GameObject::Find(System::String::New(name)); }

    // Set by Start and read by the per-frame methods; the probe does not delete these objects.
    Support::LayeredMusicPlayer* m_Music = nullptr;
    AudioSource* m_Tweened = nullptr;
    Camera* m_Camera = nullptr;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::SupportSoundProbe, "GameTest.dll", "Game", "SupportSoundProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

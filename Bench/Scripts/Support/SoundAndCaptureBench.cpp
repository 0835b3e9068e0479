// The support scripts' sound and capture work against their floors:
// - 100 sound tweens stepped per frame (volume and pitch eased linearly on 100 sources) against one
//   behaviour setting the same volumes and pitches on the same sources in a plain loop (goal: within
//   2x per frame);
// - CaptureWithAlpha of a 1024 x 768 picture (two renders of the main camera, two read-backs and the
//   merge of the two pixel arrays) against the two renders and two read-backs alone (goal: within
//   1.5x).
#include <benchmark/benchmark.h>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchScriptStage.h"
#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/Capture/ScreenGrab.h"
#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/Tween/EaseCurves.h"
#include "Scripts/Support/Tween/Tweener.h"

namespace SoundAndCaptureBench
{
constexpr int kSources = 100;
constexpr float kLongDuration = 1.0e7f; // never finishes while measured (a run steps millions of frames)
constexpr float kEndVolume = 0.2f;
constexpr float kEndPitch = 2.0f;

// The floor: one behaviour easing every source's volume and pitch itself.
class PlainSounds : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PlainSounds, TavixEngine::VortanBehaviour)

public:
    void Update()
    {
        const float t = elapsed / kLongDuration;
        for (TavixEngine::AudioSource* source : *sources)
        {
            source->set_volume(Support::EaseCurves::Linear(1.0f, kEndVolume, t));
            source->set_pitch(Support::EaseCurves::Linear(1.0f, kEndPitch, t));
        }
        elapsed += TavixEngine::Time::get_deltaTime();
    }
    System::ArrayOf<TavixEngine::AudioSource*>* sources = nullptr;
    float elapsed = 0.0f;
};
} // namespace SoundAndCaptureBench

using namespace SoundAndCaptureBench;

VORTAN_CLASS_BEGIN(PlainSounds, "SoundAndCaptureBench.dll", "SoundAndCaptureBench", "PlainSounds", kVortanTypeAttrPublic)
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_FIELD(sources, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

namespace
{
namespace Api = TavixEngine;

// The stage with an audio manager on the manual output (nothing is mixed: the measure is the scripts').
BenchScriptStage& TheStage()
{
    (void)PlainSounds::StaticClass();
    BenchScriptStage& stage = TheBenchScriptStage({Support::kImage, "SoundAndCaptureBench.dll"});
    static AudioManager* s_Audio = [] {
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        AudioManager* manager = NewObject<AudioManager>();
        manager->Reset();
        SetManagerBySlot(kAudioManagerSlot, manager);
        manager->OnAfterLoad(0);
        return manager;
    }();
    (void)s_Audio;
    return stage;
}

// Static data: the collector keeps the sources reachable between iterations.
System::ArrayOf<Api::AudioSource*>* g_Sources = nullptr;

void MakeSources()
{
    g_Sources = System::ArrayOf<Api::AudioSource*>::New(kSources);
    for (int i = 0; i < kSources; ++i)
        g_Sources->Data()[i] = VortanNew<Api::GameObject>(System::String::New("Sound"))->AddComponentOfType<Api::AudioSource>();
}

void DestroySources()
{
    for (Api::AudioSource* source : *g_Sources)
        Api::Object::DestroyImmediate(source->get_gameObject(), false);
    g_Sources = nullptr;
    Support::Tweener::PendingTables()->Clear();
}

void BM_SoundTweenFrames(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeSources();
    for (Api::AudioSource* source : *g_Sources)
        Support::Tweener::TweenSoundTo(source->get_gameObject(), kEndVolume, kEndPitch, kLongDuration);
    stage.Frame(); // the tweens start
    for (auto _ : state)
        stage.Frame();
    if (Support::Tweener::CountAll() != kSources)
        state.SkipWithError("the sound tweens ended or never ran while measured");
    DestroySources();
    stage.Frame();
}
BENCHMARK(BM_SoundTweenFrames)->Unit(benchmark::kMicrosecond);

void BM_PlainSoundFrames(benchmark::State& state)
{
    BenchScriptStage& stage = TheStage();
    MakeSources();
    auto* holder = VortanNew<Api::GameObject>(System::String::New("Plain"));
    holder->AddComponentOfType<PlainSounds>()->sources = g_Sources;
    stage.Frame();
    for (auto _ : state)
        stage.Frame();
    Api::Object::DestroyImmediate(holder, false);
    DestroySources();
    stage.Frame();
}
BENCHMARK(BM_PlainSoundFrames)->Unit(benchmark::kMicrosecond);

constexpr int32_t kCaptureWidth = 1024;
constexpr int32_t kCaptureHeight = 768;
constexpr uint32_t kMainCameraTag = 5;

// The device, the script runtime with the support image, a 1024 x 768 screen and the main camera.
struct CaptureStage
{
    CaptureStage()
    {
        TheStage();
        if (gles.device == nullptr)
            return;
        CreateSharedPassContext();
        CreateTempBufferPool();
        if (GetRendererScene() == nullptr)
            CreateRendererScene();
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(kCaptureWidth, kCaptureHeight);
        auto* object = VortanNew<Api::GameObject>(System::String::New("Main Camera"));
        VortanApiGCHandleNew(object, false);
        camera = object->AddComponentOfType<Api::Camera>();
        static_cast<::GameObject*>(ScriptingObjectToNative(object))->SetTag(kMainCameraTag);
        camera->set_clearFlags(Api::CameraClearFlags::SolidColor);
        target = Api::RenderTexture::GetTemporary(kCaptureWidth, kCaptureHeight, Support::ScreenGrab::kCaptureDepthBits);
        VortanApiGCHandleNew(target, false);
        ready = Api::Camera::get_main() == camera;
    }

    BenchGLESDevice gles;
    Api::Camera* camera = nullptr;
    Api::RenderTexture* target = nullptr;
    bool ready = false;
};

CaptureStage& TheCaptureStage()
{
    static CaptureStage s_Stage;
    return s_Stage;
}

const Api::Rect kCaptureRect(0.0f, 0.0f, static_cast<float>(kCaptureWidth), static_cast<float>(kCaptureHeight));

void BM_CaptureWithAlpha(benchmark::State& state)
{
    CaptureStage& stage = TheCaptureStage();
    if (!stage.ready)
    {
        state.SkipWithError("no GLES device or main camera");
        return;
    }
    for (auto _ : state)
        Api::Object::DestroyImmediate(Support::ScreenGrab::CaptureWithAlpha(kCaptureRect), false);
}
BENCHMARK(BM_CaptureWithAlpha)->Unit(benchmark::kMillisecond);

void BM_TwoRendersAndReadBacks(benchmark::State& state)
{
    CaptureStage& stage = TheCaptureStage();
    if (!stage.ready)
    {
        state.SkipWithError("no GLES device or main camera");
        return;
    }
    stage.camera->set_targetTexture(stage.target);
    for (auto _ : state)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            stage.camera->Render();
            Api::RenderTexture::set_active(stage.target);
            Api::Object::DestroyImmediate(Support::ScreenGrab::ReadScreen(kCaptureRect), false);
        }
    }
    Api::RenderTexture::set_active(nullptr);
    stage.camera->set_targetTexture(nullptr);
}
BENCHMARK(BM_TwoRendersAndReadBacks)->Unit(benchmark::kMillisecond);
} // namespace

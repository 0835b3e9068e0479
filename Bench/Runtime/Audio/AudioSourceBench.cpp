// 64 playing 3D audio sources and a listener on the manual output. The manager's frame update (the 3D
// update of every channel: distance, three curve reads, rolloff, pan levels, reverb send, doppler and
// the kit's attenuation callback) against the floor doing all of that in a plain loop over arrays, and
// against the plain distance, curve and gain arithmetic alone; and the mix of those 64 3D voices
// against the plain float mix of 64 mono voices with two gains each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench/Common/BenchGameObjects.h"
#include "Platform/Audio/AudioKitBank.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"

// The engine's room of a reverb-zone mix (the sources' own conversion).
int ReverbRoomFromZoneMix(float mix);

namespace
{
constexpr int kSources = 64;
constexpr int kRate = 48000;
constexpr unsigned kBlockFrames = 1024;
// One second at kRate. The length passed to SetFormat, 1.0, has to agree with it.
constexpr size_t kClipFrames = 48000;

// The engine's classes, as the player registers them (once for the run).
void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Opening with "wb" truncates, so a longer file left under the same name cannot leave old
    // bytes behind the new ones.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The scene: a manager on the manual output, a looping mono clip, 64 sources on a ring and a listener.
struct SourceScene
{
    AudioManager* manager = nullptr;
    AudioClip* clip = nullptr;
    std::vector<GameObject*> objects;
    std::vector<AudioSource*> sources;
    std::string path;

    SourceScene()
    {
        EnsureObjectModel();
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        manager = NewObject<AudioManager>();
        manager->Reset();
        manager->SetSampleRate(kRate);
        manager->SetDSPBufferSize(static_cast<int>(kBlockFrames));
        // Gives each source a real voice, so the mix benchmark has all 64 to mix instead of
        // leaving some virtual.
        manager->SetRealVoiceCount(kSources);
        SetManagerBySlot(kAudioManagerSlot, manager);
        manager->OnAfterLoad(0);

        // The process id keeps two runs at the same time from writing over each other's clip. The
        // clip is given the bare name, which is found through the current directory set to /tmp
        // below; the destructor restores the directory and removes the file.
        const std::string name = "audio-source-bench-" + std::to_string(getpid()) + ".resource";
        path = "/tmp/" + name;
        std::vector<AudioKit::BankPayload> payloads(1);
        payloads[0].entry = {AudioKit::kCodecPCM, 1, kRate, AudioKit::kPCMFormat16, 0, 0, 0, 0, 0};
        payloads[0].entry.frames = kClipFrames;
        payloads[0].bytes.resize(kClipFrames * 2);
        for (size_t i = 0; i < kClipFrames; ++i)
        {
            // A sine of amplitude 8000 at 0.05 radians per frame, about 382 Hz. Samples are stored
            // low byte first, two bytes per frame: -2 is 0xFFFE and is written as FE, then FF.
            const int16_t sample = static_cast<int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.05));
            payloads[0].bytes[2 * i] = static_cast<uint8_t>(sample & 0xFF);
            payloads[0].bytes[2 * i + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
        }
        const std::vector<uint8_t> bank = AudioKit::WriteBank(payloads);
        WriteFileBytes(path, bank);
        SetCurrentDirectory(core::string("/tmp"));
        clip = NewObject<AudioClip>();
        StreamedResource resource;
        resource.m_Source = name.c_str();
        // The size of the whole bank as written to disk, which includes whatever WriteBank adds
        // around the samples.
        resource.m_Size = bank.size();
        clip->SetResource(resource);
        clip->SetFormat(kRate, 1, 16, 1.0f, 0);

        GameObject* listener = CreateGameObject("Listener", {"AudioListener"});
        objects.push_back(listener);
        for (int i = 0; i < kSources; ++i)
        {
            GameObject* gameObject = CreateGameObject("Source", {"Transform"});
            objects.push_back(gameObject);
            const float angle = static_cast<float>(i) * 0.1f;
            // The radius grows by one per source while the angle advances by 0.1 radians, so the
            // sources lie on a spiral from distance 2 to 65. With a maximum distance of 100 the
            // curves are read between 0.02 and 0.65, inside their two keys.
            gameObject->FindTransform()->SetPosition(Vector3f(std::cos(angle) * (2.0f + i), 0.0f, std::sin(angle) * (2.0f + i)));
            AudioSource* source = static_cast<AudioSource*>(AddComponentByName(gameObject, "AudioSource", nullptr));
            // The source is started by the explicit Play below, once its clip, loop flag, distance
            // and curves are in place.
            source->SetPlayOnAwake(false);
            source->SetClip(clip);
            source->SetLoop(true);
            source->SetMaxDistance(100.0f);
            // Curves with two keys each, so every read evaluates.
            AnimationCurve* curves[] = {&source->GetSpatialBlendCurve(), &source->GetSpreadCurve(), &source->GetReverbZoneMixCurve()};
            for (AnimationCurve* curve : curves)
            {
                // Clears the keys a new source comes with, so that the curves hold exactly the two
                // keys that the plain versions also use.
                curve->RemoveKeys(0, curve->GetKeyCount());
                curve->AddKey(Keyframe(0.0f, 1.0f));
                curve->AddKey(Keyframe(1.0f, 0.5f));
            }
            source->Play();
            sources.push_back(source);
        }
        // The sources must have live channels by the time the constructor returns, because
        // BM_Plain3DFrame64Sources reads each one's channel straight away. The sound manager is
        // updated between two manager updates so that what was started is also positioned.
        manager->Update();
        manager->GetSoundManager()->Update();
        manager->Update();
    }
    ~SourceScene()
    {
        // Tears down from users to what they use: sources stop, their objects go, then the clip
        // they played, then the manager. The file is removed last, when the clip that reads from
        // it is gone.
        for (AudioSource* source : sources)
            source->Stop(true);
        FreeBenchGameObjects(objects);
        DestroyAndFreeObject(clip);
        DestroyAndFreeObject(manager);
        SetManagerBySlot(kAudioManagerSlot, nullptr);
        ResetCurrentDirectory();
        std::remove(path.c_str());
    }
};

void BM_AudioManagerUpdate64Sources(benchmark::State& state)
{
    // The scene is built before the timed loop and nothing moves during it, so this is the cost of
    // a frame with still sources. Items are sources, which makes the rate comparable with the two
    // plain versions below.
    SourceScene scene;
    for (auto _ : state)
        scene.manager->Update();
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_AudioManagerUpdate64Sources);

// The same arithmetic per source on arrays: distance to the listener, three curve reads, logarithmic
// rolloff, the pan and the two gains.
void BM_Plain3DArithmetic64Sources(benchmark::State& state)
{
    std::vector<Vector3f> positions(kSources);
    std::vector<float> gains(2 * kSources);
    AnimationCurve curves[3];
    for (AnimationCurve& curve : curves)
    {
        curve.AddKey(Keyframe(0.0f, 1.0f));
        curve.AddKey(Keyframe(1.0f, 0.5f));
    }
    for (int i = 0; i < kSources; ++i)
    {
        const float angle = static_cast<float>(i) * 0.1f;
        positions[static_cast<size_t>(i)] = Vector3f(std::cos(angle) * (2.0f + i), 0.0f, std::sin(angle) * (2.0f + i));
    }
    const Vector3f listener(0.0f, 0.0f, 0.0f);
    const float minDistance = 1.0f;
    const float maxDistance = 100.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < kSources; ++i)
        {
            const Vector3f relative = positions[static_cast<size_t>(i)] - listener;
            const float distance = Magnitude(relative);
            const float t = distance / maxDistance;
            const float blend = curves[0].Evaluate(t);
            const float spread = curves[1].Evaluate(t);
            const float reverb = curves[2].Evaluate(t);
            // The inner max avoids a division by zero for a source at the listener, and the outer
            // min holds the gain at 1 inside the minimum distance: distance 2 gives 0.5, and 0.5
            // gives 1.
            const float attenuation = std::min(1.0f, minDistance / std::max(distance, 0.000001f));
            // The x share of the direction, from -1 at the left to 1 at the right, reduced by up
            // to half as the spread grows. A source at the listener has no direction and stays in
            // the centre.
            const float pan = distance > 0.0f ? relative.x / distance * (1.0f - spread * 0.5f) : 0.0f;
            // Blends between full gain (blend 0) and the attenuated, panned gain (blend 1). With
            // blend 1, attenuation 0.5 and pan 0.5 the left gain is 0.25 and the right 0.5. The
            // reverb term adds nothing to the sum; it puts the third curve read to use.
            gains[2 * static_cast<size_t>(i)] = (1.0f - blend) + blend * attenuation * (pan > 0.0f ? 1.0f - pan : 1.0f) + reverb * 0.0f;
            gains[2 * static_cast<size_t>(i) + 1] = (1.0f - blend) + blend * attenuation * (pan < 0.0f ? 1.0f + pan : 1.0f);
        }
        benchmark::DoNotOptimize(gains.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_Plain3DArithmetic64Sources);

// The floor of the manager's update for these sources, in a plain loop over flat arrays: per source
// what the 3D update asks, worked out afresh every frame (the engine keeps what a still source gave
// last frame): the velocity from the last position and the inverse time step, the distance, the
// three curve reads, the logarithmic rolloff, the reverb room from the zone mix, the doppler factor,
// the 3D pan from the listener's right, and every value a voice holds written to its record.
struct PlainVoice
{
    Vector3f position;
    Vector3f velocity;
    float panLevel;
    float spread;
    float pan;
    int room;
    float frequency;
    float volume;
    float attenuation;
    float pan3D;
};

struct PlainListener
{
    Vector3f position;
    Vector3f velocity;
    Vector3f right;
};

// Must match the SetMaxDistance call in SourceScene. The scene leaves the minimum distance at the
// source's default, and the check against the channels would fail if kMinDistance differed from
// it.
constexpr float kMaxDistance = 100.0f;
constexpr float kMinDistance = 1.0f;
// The frequency of a voice at pitch 1, which is the sample rate of the scene's clip.
constexpr float kBaseFrequency = static_cast<float>(kRate);

float PlainClampUnit(float value)
{
    // Testing value >= 0 first sends NaN to 0, which std::clamp would pass through. So 1.5 gives
    // 1, and -0.2 and NaN give 0.
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

// Computes one frame for all sources and stores each position as the next frame's last position.
// The three curves are expected in the order spatial blend, spread and reverb zone mix, and voices
// and lastPositions need at least as many elements as positions.
void PlainFrame(const std::vector<Vector3f>& positions, std::vector<Vector3f>& lastPositions, const AnimationCurve* curves,
                const PlainListener& listener, float inverseDeltaTime, std::vector<PlainVoice>& voices)
{
    const float rightLength = Magnitude(listener.right);
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const Vector3f position = positions[i];
        Vector3f velocity = (position - lastPositions[i]) * inverseDeltaTime;
        // An infinite inverse time step makes a still source's velocity 0 * infinity, which is
        // NaN. Such a velocity is replaced by zero, so it cannot spread into the doppler factor.
        if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
            velocity = Vector3f(0.0f, 0.0f, 0.0f);
        const Vector3f relative = position - listener.position;
        const float distance = Magnitude(relative);
        const float t = distance / kMaxDistance;
        const float blend = PlainClampUnit(curves[0].Evaluate(t));
        const float spread = PlainClampUnit(curves[1].Evaluate(t));
        const float mix = curves[2].Evaluate(t);
        PlainVoice& voice = voices[i];
        voice.position = position;
        voice.velocity = velocity;
        voice.panLevel = blend;
        voice.spread = spread * 360.0f;
        voice.pan = 0.0f;
        // A negative or NaN mix takes the fixed floor of -10000 and skips the conversion.
        voice.room = mix >= 0.0f ? ReverbRoomFromZoneMix(mix) : -10000;
        voice.attenuation = PlainClampUnit(kMinDistance / std::max(distance, 0.000001f));
        // The speed along the line from listener to source, positive when the source moves away.
        // Receding at 34 gives a pitch of (340 - 34) / 340 = 0.9, and the lower bound keeps the
        // pitch above zero at 340 and beyond.
        float relativeSpeed = distance > 0.0f ? Dot(velocity - listener.velocity, relative) / distance : 0.0f;
        if (!std::isfinite(relativeSpeed))
            relativeSpeed = 0.0f;
        const float pitch = std::max((340.0f - relativeSpeed) / 340.0f, 0.000001f);
        // Doppler counts only as far as the source is 3D: with blend 0.5 and pitch 0.9 the
        // frequency is 48000 * (0.5 + 0.45) = 45600.
        voice.frequency = kBaseFrequency * ((1.0f - blend) + blend * pitch);
        voice.volume = 1.0f;
        float pan = 0.0f;
        if (distance > 1e-6f && rightLength > 1e-6f)
            pan = Dot(relative, listener.right) / (distance * rightLength) * (1.0f - voice.spread / 360.0f);
        voice.pan3D = std::clamp(pan, -1.0f, 1.0f);
        lastPositions[i] = position;
    }
}

// Proves the floor before timing it: PlainFrame runs once on the live scene's data and must
// reproduce the engine's channels. The scene lives only in the inner block, so the manager is gone
// when the timed loop starts; what the loop needs is copied into the outer variables.
void BM_Plain3DFrame64Sources(benchmark::State& state)
{
    std::vector<Vector3f> positions;
    std::vector<PlainVoice> voices(kSources);
    AnimationCurve curves[3];
    PlainListener listener{};
    float inverseDeltaTime = 0.0f;
    {
        // The floor's voices hold what the engine's channels hold.
        SourceScene scene;
        for (AudioSource* source : scene.sources)
            positions.push_back(source->GetGameObjectPtr()->FindTransform()->GetPosition());
        for (AnimationCurve* curve : {&curves[0], &curves[1], &curves[2]})
        {
            curve->AddKey(Keyframe(0.0f, 1.0f));
            curve->AddKey(Keyframe(1.0f, 0.5f));
        }
        AudioKit::Vector position{}, velocity{}, forward{}, up{};
        scene.manager->GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
        listener.position = Vector3f(position.x, position.y, position.z);
        listener.velocity = Vector3f(velocity.x, velocity.y, velocity.z);
        // The cross product of up and forward. With up (0, 1, 0) and forward (0, 0, 1) it gives
        // (1, 0, 0), so +x is to the right.
        listener.right = Vector3f(up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z, up.x * forward.y - up.y * forward.x);
        inverseDeltaTime = GetTimeManager() != nullptr ? GetTimeManager()->GetInvDeltaTime() : 0.0f;
        // Last positions equal to the current ones give zero velocity, which matches sources that
        // have not moved.
        std::vector<Vector3f> lastPositions = positions;
        PlainFrame(positions, lastPositions, curves, listener, inverseDeltaTime, voices);
        for (size_t i = 0; i < scene.sources.size(); ++i)
        {
            AudioKit::Channel* channel = scene.sources[i]->GetMainChannel().GetInstance()->GetFMODChannel();
            float attenuation = 0.0f;
            float pan3D = 0.0f;
            float frequency = 0.0f;
            AudioKit::ReverbChannelProperties reverb{};
            channel->get3DMix(&attenuation, &pan3D);
            channel->getFrequency(&frequency);
            channel->getReverbProperties(&reverb);
            // The floats are compared exactly, with no tolerance. One mismatch reports an error
            // instead of a time, and the return still destroys the scene.
            if (attenuation != voices[i].attenuation || pan3D != voices[i].pan3D || frequency != voices[i].frequency ||
                reverb.room != voices[i].room)
            {
                state.SkipWithError("the floor's voice differs from the engine's channel");
                return;
            }
        }
    }
    std::vector<Vector3f> lastPositions = positions;
    for (auto _ : state)
    {
        PlainFrame(positions, lastPositions, curves, listener, inverseDeltaTime, voices);
        benchmark::DoNotOptimize(voices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSources);
}
BENCHMARK(BM_Plain3DFrame64Sources);

void BM_Mix64ThreeDVoices(benchmark::State& state)
{
    SourceScene scene;
    std::vector<float> out(kBlockFrames * 2);
    for (auto _ : state)
    {
        // The manager is not updated here, so the voices keep their gains and only mixing is
        // timed. The clip lasts about 47 blocks, and looping keeps all voices sounding however
        // many iterations run.
        scene.manager->GetFMODSystem()->mixManual(out.data(), kBlockFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSources * static_cast<int64_t>(kBlockFrames));
}
BENCHMARK(BM_Mix64ThreeDVoices);

void BM_PlainMix64MonoVoicesStereoGains(benchmark::State& state)
{
    std::vector<std::vector<float>> voices(kSources, std::vector<float>(kBlockFrames));
    for (int v = 0; v < kSources; ++v)
    {
        for (unsigned i = 0; i < kBlockFrames; ++i)
            voices[static_cast<size_t>(v)][i] = std::sin(static_cast<float>(i + static_cast<unsigned>(v)) * 0.05f) * 0.25f;
    }
    std::vector<float> out(kBlockFrames * 2);
    for (auto _ : state)
    {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int v = 0; v < kSources; ++v)
        {
            // The gains differ per voice, from 0.5 on both sides for voice 0 to 0.563 and 0.437
            // for voice 63.
            const float left = 0.5f + 0.001f * static_cast<float>(v);
            const float right = 0.5f - 0.001f * static_cast<float>(v);
            // Promises the compiler that input and output do not overlap, so it can vectorise the
            // loop. This holds because each voice and the output are separate vectors.
            const float* __restrict in = voices[static_cast<size_t>(v)].data();
            float* __restrict sum = out.data();
            for (unsigned i = 0; i < kBlockFrames; ++i)
            {
                sum[2 * i] += in[i] * left;
                sum[2 * i + 1] += in[i] * right;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSources * static_cast<int64_t>(kBlockFrames));
}
BENCHMARK(BM_PlainMix64MonoVoicesStereoGains);
} // namespace

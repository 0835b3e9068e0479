// Image effects on llvmpipe against the plain copies that move the same pixels, side by side:
// - each single-pass effect's frame at 1024 x 768 (ramp, grey, sepia, overlay, bulge, swirl, whirl)
//   against one Graphics.Blit of the same size;
// - the multi-pass effects against as many plain copies at the sizes their passes write: the separable
//   blur at power 1 with 2 passes (five at 512 x 384, one at full size), the cone blur with 3
//   iterations (four at 256 x 192, one at full size), the accumulation blur with its extra blur (one at
//   256 x 192, three at full size);
// - the glow and light effects against the copies their passes write: the bloom at quality 1 with 2
//   blur passes (two at half size, ten at quarter size, one at full size), the same with streaks (ten
//   more at quarter size), the legacy bloom with ghosts (one half, nine quarters, one full), the
//   optimized bloom at resolution 0 (three quarters, one full), the tone mapper of type 3 (one full
//   copy: BM_PlainBlit) and of type 6 with a 256 square (the square, its eight levels, the 1 x 1
//   adaptation and one full copy), the vignette with the corner blur (five halves, two full) and the
//   sun shafts at half resolution with 2 passes (five halves, one full);
// - a cached QuadBatchMeshes.MeshesFor against reading the cached array; the first build of the
//   320 x 240 array;
// - the focus and motion effects (ES 3.0): the disc blur at half resolution (the circle onto the
//   picture, two halves, the composite), the focus blur at level 4 with two iterations (four halves,
//   five quarters, two full) and with bokeh (five halves, seven quarters, two full, and the quads),
//   the tilt-shift at shift 1 (one half, one full), motion blur mode 2 (velocity and final at full
//   size, tiles and neighbourhood at 128 x 96);
// - the colour and edge effects (antialiasing modes 1, 3, 5 and 6, unsharp contrast, contrast
//   stretch, curves with and without the selective pass, the lookup volume, edge outline, crease
//   shading at softness 1) against their copies; the lookups' rebuild against writing the same texels
//   straight (goal 1.5x); a 1024 x 32 strip's conversion against the same copy over a plain array.
// Goal: the effect frame's CPU time within 1.3x of its peer (the script, property and pool work is what
// differs), the cached call within 2x. Every frame ends with a one-pixel read-back, so real time holds
// the rasteriser's work beside the submitting thread's CPU time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchShaders.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/Support/ImageEffects/AntialiasingEffect.h"
#include "Scripts/Support/ImageEffects/BatchMeshes.h"
#include "Scripts/Support/ImageEffects/BloomEffects.h"
#include "Scripts/Support/ImageEffects/BlurEffects.h"
#include "Scripts/Support/ImageEffects/ColorEffects.h"
#include "Scripts/Support/ImageEffects/ContrastEffects.h"
#include "Scripts/Support/ImageEffects/DisplacementEffects.h"
#include "Scripts/Support/ImageEffects/EdgeEffects.h"
#include "Scripts/Support/ImageEffects/LightShaftsEffect.h"
#include "Scripts/Support/ImageEffects/AmbientOcclusionEffects.h"
#include "Scripts/Support/ImageEffects/DistanceHeightFogEffect.h"
#include "Scripts/Support/ImageEffects/NoiseEffects.h"
#include "Scripts/Support/ImageEffects/LookupColorCorrection.h"
#include "Scripts/Support/ImageEffects/SimpleEffectBase.h"
#include "Scripts/Support/ImageEffects/ToneMapperEffect.h"
#include "Scripts/Support/ImageEffects/VignetteAberrationEffect.h"
#include "Scripts/Support/ImageEffects/BokehDepthOfFieldEffect.h"
#include "Scripts/Support/ImageEffects/CameraMotionBlurEffect.h"
#include "Scripts/Support/ImageEffects/FocusBlurEffect.h"
#include "Scripts/Support/ImageEffects/TiltFocusEffect.h"
#include "Scripts/Support/ScriptImage.h"

namespace
{
namespace Api = TavixEngine;

// Both sides divide by 2, 4 and 8 without a remainder, so the peers get 512 x 384, 256 x 192 and
// 128 x 96 exactly. A size that did not divide evenly would be rounded down by the integer
// divisions below, and the peers could then move a different number of pixels than the effects
// they stand beside.
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int32_t kPictureFormat = 0; // 32-bit render textures
constexpr int32_t kTextureFormat = 5; // 32-bit ARGB textures
// With 256 texels, x / 255 gives one texel for each step of an 8-bit channel, from 0 at the left
// end to 1 at the right.
constexpr int32_t kRampWidth = 256;
constexpr int32_t kBatchWidth = 320;
constexpr int32_t kBatchHeight = 240;

// Binary mode hands the text over byte for byte, without newline translation. A file that cannot
// be opened raises no error here: the stream inserts nothing and the caller gets an empty string,
// so a caller that must tell a missing file from an empty one has to test for it first.
std::string ReadShaderFile(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/Shaders/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A content shader with its program files (and what they include) read from the content's folder.
Shader* ContentShader(const std::string& name)
{
    // The loader gets the .shader text at once and asks for further files through the callback, by
    // a name relative to the same Shaders folder. A null result means the shader could not be
    // loaded, and the callers pass that on instead of stopping.
    return BenchLoadShader(ReadShaderFile(name + ".shader"), [](const core::string& file, core::string& text) {
        const std::filesystem::path path = std::filesystem::path(TAVIX_CONTENT_DIR) / "Shaders" / core::ToStd(file);
        // Reports a missing file to the loader as false. Without this test ReadShaderFile would
        // return empty text, and the loader would take the file as found.
        if (!std::filesystem::exists(path))
            return false;
        text = core::ToCore(ReadShaderFile(core::ToStd(file)));
        return true;
    });
}

// The device, the script runtime with the support image, the blit copy's shader in the script mapper,
// the temporary pool, one camera carrying the effects, and the source and destination pictures.
struct EffectStage
{
    // Builds the stage in dependency order: the script runtime, the managers, the pass context and
    // the pool, and then the script objects and the first blit that use them. The two early
    // returns leave ready false, which the rows test before they touch the pictures, so a machine
    // without a GLES device gets skipped rows and not a crash.
    EffectStage()
    {
        BehaviourBench::StartBenchScriptRuntime();
        if (gles.device == nullptr)
            return;
        VortanManager* manager = NewObject<VortanManager>();
        // The assembly list is filled in before OnAfterLoad runs, with the engine's assembly ahead
        // of the support image that holds the effect classes.
        manager->GetAssemblyNames() = {"TavixEngine.dll", Support::kImage};
        manager->OnAfterLoad(0);
        SetManagerBySlot(kVortanManagerSlot, manager);
        CreateSharedPassContext();
        CreateTempBufferPool();
        Shader* copy = ContentShader("BlitCopy");
        if (copy == nullptr)
            return;
        ScriptMapper* mapper = NewObject<ScriptMapper>();
        // Registers the copy shader under its own name. This and the slot assignment have to come
        // before the first Graphics.Blit, the one that fills the source picture at the end of this
        // constructor.
        mapper->AddShader(copy->GetInstanceID(), copy->GetName());
        SetManagerBySlot(kScriptMapperSlot, mapper);
        // Any copy material made before this mapper was in place is dropped here, so the blits
        // that follow start from the shader just registered.
        ForgetBlitCopyMaterials();
        camera = CreateGameObject("Bench Camera", {"Transform", "Camera"});
        source = Keep(VortanNew<Api::RenderTexture>(kWidth, kHeight, 0, kPictureFormat));
        destination = Keep(VortanNew<Api::RenderTexture>(kWidth, kHeight, 0, kPictureFormat));
        readBack = Keep(VortanNew<Api::Texture2D>(1, 1, kTextureFormat, false));
        // The 256 x 1 ramp is stretched over the 1024 x 768 source, so one ramp texel spans four
        // columns and all rows are alike. The rows below read this picture as their input and none
        // of them draws into it.
        Api::Graphics::Blit(Ramp(), source); // a picture that is not flat
        ready = true;
    }

    // Takes a garbage collector handle for an object that otherwise only native fields and locals
    // point to, where the collector need not look for references. The handle is not stored, so
    // nothing here releases it: what is passed in stays alive until the runtime ends. Returning
    // the same pointer lets creation and keeping share one expression.
    template <class T>
    T* Keep(T* object)
    {
        VortanApiGCHandleNew(object, false);
        return object;
    }

    // Loads the native shader and returns the script object that stands for it, or null if the
    // load failed. The .shader file is read from disk on each call, nothing being cached here, so
    // calls belong in the setup before the timed loop.
    Api::Shader* EffectShader(const std::string& name)
    {
        Shader* shader = ContentShader(name);
        return shader != nullptr ? static_cast<Api::Shader*>(GetScriptingObjectForNative(shader)) : nullptr;
    }

    // Makes a new kept texture on each call. Red rises while green falls and blue rises half as
    // fast: at x = 51, v is 51 / 255 = 0.2 and the texel is (0.2, 0.8, 0.1, 1). An effect that
    // samples it therefore gets different values across the picture.
    Api::Texture2D* Ramp()
    {
        Api::Texture2D* ramp = Keep(VortanNew<Api::Texture2D>(kRampWidth, 1, kTextureFormat, false));
        for (int32_t x = 0; x < kRampWidth; ++x)
        {
            // Dividing by the width less one makes the last texel exactly 1: 255 / 255. Dividing
            // by the width would end the ramp at 255 / 256.
            const float v = static_cast<float>(x) / (kRampWidth - 1);
            ramp->SetPixel(x, 0, Api::Color(v, 1.0f - v, v * 0.5f, 1.0f));
        }
        // SetPixel changes the texture's own pixel data, and Apply is the step that brings it to
        // the device, once for the whole ramp and not once per texel.
        ramp->Apply(false, false);
        return ramp;
    }

    // Adds the effect's script class to the shared camera and returns the script instance behind
    // the new component, or null if the component could not be added. The downcast holds because
    // the class asked for is Effect's own. Components stay on the camera afterwards, which is why
    // the callers switch them off when their loop is done.
    template <class Effect>
    Effect* Add()
    {
        auto* behaviour = static_cast<VortanBehaviour*>(
            AddComponentWithScriptClass(camera, ClassID::kVortanBehaviour, Effect::StaticClass(), nullptr));
        return behaviour != nullptr ? static_cast<Effect*>(behaviour->GetInstance()) : nullptr;
    }

    // The frame's end on both sides: one pixel read back waits for the rasteriser.
    void Finish(Api::RenderTexture* target)
    {
        // ReadPixels reads from the active render texture, so the target has to be made active
        // first. Setting it back to null leaves no target bound from one frame to the next, and
        // later code that depends on the active texture must set its own.
        Api::RenderTexture::set_active(target);
        readBack->ReadPixels(Api::Rect(0.0f, 0.0f, 1.0f, 1.0f), 0, 0, false);
        Api::RenderTexture::set_active(nullptr);
    }

    // Declared first, so the device already exists when the constructor's body tests it, and it is
    // destroyed after the other members.
    BenchGLESDevice gles;
    GameObject* camera = nullptr;
    Api::RenderTexture* source = nullptr;
    Api::RenderTexture* destination = nullptr;
    Api::Texture2D* readBack = nullptr;
    // Set on the last line of the constructor. True means that the runtime, the managers, the
    // camera and all three textures exist; while it is false the pointers above may still be null.
    bool ready = false;
};

EffectStage& Stage()
{
    // A function-local static is built on the first call, so registering the rows at start-up
    // creates no device. All rows share this one stage, and with it the camera, the pictures and
    // the global shader properties that an earlier row has set.
    static EffectStage s_Stage;
    return s_Stage;
}

// Runs one effect's OnRenderImage per frame; the effect is made once per row and kept disabled after
// it, so it never joins a camera's chain while the next row runs.
template <class Effect, class Configure>
void RunEffect(benchmark::State& state, Configure configure)
{
    // A row's function may be entered more than once while the library settles on an iteration
    // count, so everything from here to the loop has to bear repeating. Each entry adds a fresh
    // component and runs configure on it again.
    EffectStage& stage = Stage();
    if (!stage.ready)
    {
        state.SkipWithError("no GLES device or copy shader");
        return;
    }
    Effect* effect = stage.Add<Effect>();
    // The order matters: configure takes a reference and must not run on a null effect. It returns
    // false when something the row needs is absent, usually a shader, so the row is reported as an
    // error and does not time a frame that does less work.
    if (effect == nullptr || !configure(stage, *effect))
    {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return after it is needed.
        state.SkipWithError("the effect could not be set up");
        return;
    }
    effect->OnRenderImage(stage.source, stage.destination); // materials made before timing
    for (auto _ : state)
    {
        // The method is called directly, not through a camera's render, so the row measures the
        // effect's own script, property and pool work without culling or a scene.
        effect->OnRenderImage(stage.source, stage.destination);
        // The read-back is inside the timed loop, as it is in the copy rows, so its cost falls on
        // both sides of the comparison.
        stage.Finish(stage.destination);
    }
    effect->set_enabled(false);
}

// One group of equal copies. The divisor applies to both sides of the picture: {4, 10} means ten
// copies at 1024 / 4 by 768 / 4, that is 256 x 192.
struct CopySize
{
    int32_t divisor;
    int count;
};

// The peer: plain copies into temporaries of the given sizes, then the full-size copies.
void RunCopies(benchmark::State& state, std::vector<CopySize> sizes, int fullSizeCopies)
{
    // Every copy here reads the source picture, so no copy depends on the one before it;
    // RunCopiesAt is the variant in which they do. With {{2, 2}, {4, 10}} and one full-size copy,
    // a frame takes two temporaries in turn and makes 2 + 10 + 1 = 13 blits.
    EffectStage& stage = Stage();
    if (!stage.ready)
    {
        state.SkipWithError("no GLES device or copy shader");
        return;
    }
    for (auto _ : state)
    {
        for (const CopySize& size : sizes)
        {
            // The temporary is taken and given back inside the timed loop, so pool work is part of
            // the peer's time too. One texture serves the whole group, however many copies the
            // group counts.
            Api::RenderTexture* small = Api::RenderTexture::GetTemporary(kWidth / size.divisor, kHeight / size.divisor, 0);
            for (int i = 0; i < size.count; ++i)
                Api::Graphics::Blit(stage.source, small);
            Api::RenderTexture::ReleaseTemporary(small);
        }
        // The full-size copies come last, so the destination that Finish reads has just been
        // written.
        for (int i = 0; i < fullSizeCopies; ++i)
            Api::Graphics::Blit(stage.source, stage.destination);
        stage.Finish(stage.destination);
    }
}

void BM_PlainBlit(benchmark::State& state)
{
    // An empty size list takes no temporaries, which leaves one full-size blit and the read-back.
    // This is the baseline for the effects that write the picture in a single pass.
    RunCopies(state, {}, 1);
}
BENCHMARK(BM_PlainBlit)->Unit(benchmark::kMillisecond);

void BM_RampColorCorrection(benchmark::State& state)
{
    // The pattern for the effect rows that follow: the lambda fills in the public fields a scene
    // would have set, and returns whether the shader was found. It runs once before the untimed
    // first frame, so loading shaders and making textures is not measured.
    RunEffect<Support::RampColorCorrection>(state, [](EffectStage& stage, Support::RampColorCorrection& effect) {
        effect.shader = stage.EffectShader("ColorRamp");
        effect.rampTexture = stage.Ramp();
        return effect.shader != nullptr;
    });
}
BENCHMARK(BM_RampColorCorrection)->Unit(benchmark::kMillisecond);

void BM_GrayRamp(benchmark::State& state)
{
    RunEffect<Support::GrayRampEffect>(state, [](EffectStage& stage, Support::GrayRampEffect& effect) {
        effect.shader = stage.EffectShader("GrayRamp");
        effect.toneRamp = stage.Ramp();
        return effect.shader != nullptr;
    });
}
BENCHMARK(BM_GrayRamp)->Unit(benchmark::kMillisecond);

void BM_Sepia(benchmark::State& state)
{
    RunEffect<Support::SepiaFilterEffect>(state, [](EffectStage& stage, Support::SepiaFilterEffect& effect) {
        effect.shader = stage.EffectShader("SepiaTone");
        return effect.shader != nullptr;
    });
}
BENCHMARK(BM_Sepia)->Unit(benchmark::kMillisecond);

void BM_TextureOverlay(benchmark::State& state)
{
    RunEffect<Support::TextureOverlayEffect>(state, [](EffectStage& stage, Support::TextureOverlayEffect& effect) {
        effect.overlayPassShader = stage.EffectShader("TextureOverlay");
        effect.overlayTexture = stage.Ramp();
        // The strength is set explicitly, so the row does not depend on the effect's default
        // value.
        effect.overlayIntensity = 0.5f;
        return effect.overlayPassShader != nullptr;
    });
}
BENCHMARK(BM_TextureOverlay)->Unit(benchmark::kMillisecond);

void BM_LensBulge(benchmark::State& state)
{
    RunEffect<Support::LensBulgeEffect>(state, [](EffectStage& stage, Support::LensBulgeEffect& effect) {
        effect.bulgeShader = stage.EffectShader("LensBulge");
        return effect.bulgeShader != nullptr;
    });
}
BENCHMARK(BM_LensBulge)->Unit(benchmark::kMillisecond);

void BM_Swirl(benchmark::State& state)
{
    RunEffect<Support::SwirlEffect>(state, [](EffectStage& stage, Support::SwirlEffect& effect) {
        effect.shader = stage.EffectShader("Twirl");
        return effect.shader != nullptr;
    });
}
BENCHMARK(BM_Swirl)->Unit(benchmark::kMillisecond);

void BM_Whirl(benchmark::State& state)
{
    RunEffect<Support::WhirlEffect>(state, [](EffectStage& stage, Support::WhirlEffect& effect) {
        effect.shader = stage.EffectShader("Vortex");
        return effect.shader != nullptr;
    });
}
BENCHMARK(BM_Whirl)->Unit(benchmark::kMillisecond);

void BM_FastBlurPower1Passes2(benchmark::State& state)
{
    RunEffect<Support::FastBlurEffect>(state, [](EffectStage& stage, Support::FastBlurEffect& effect) {
        effect.blurringShader = stage.EffectShader("SeparableBlur");
        // Power and pass count fix how many passes run and at what size, and the peer's {2, 5} is
        // written out by hand to match. Changing either value here means recounting the peer's
        // copies; the same goes for the other pairs of effect and peer rows.
        effect.downscalePower = 1;
        effect.blurPasses = 2;
        return effect.blurringShader != nullptr;
    });
}
BENCHMARK(BM_FastBlurPower1Passes2)->Unit(benchmark::kMillisecond);

void BM_FastBlurPeerCopies(benchmark::State& state)
{
    RunCopies(state, {{2, 5}}, 1);
}
BENCHMARK(BM_FastBlurPeerCopies)->Unit(benchmark::kMillisecond);

void BM_TapBlurIterations3(benchmark::State& state)
{
    RunEffect<Support::TapBlurEffect>(state, [](EffectStage& stage, Support::TapBlurEffect& effect) {
        effect.blurringShader = stage.EffectShader("ConeBlur");
        effect.iterations = 3;
        return effect.blurringShader != nullptr;
    });
}
BENCHMARK(BM_TapBlurIterations3)->Unit(benchmark::kMillisecond);

void BM_TapBlurPeerCopies(benchmark::State& state)
{
    RunCopies(state, {{4, 4}}, 1);
}
BENCHMARK(BM_TapBlurPeerCopies)->Unit(benchmark::kMillisecond);

void BM_AccumulationBlurWithExtraBlur(benchmark::State& state)
{
    RunEffect<Support::AccumulationBlurEffect>(state, [](EffectStage& stage, Support::AccumulationBlurEffect& effect) {
        effect.shader = stage.EffectShader("AccumulationBlend");
        effect.additionalBlur = true;
        return effect.shader != nullptr;
    });
}
BENCHMARK(BM_AccumulationBlurWithExtraBlur)->Unit(benchmark::kMillisecond);

void BM_AccumulationBlurPeerCopies(benchmark::State& state)
{
    // Three full-size copies follow the quarter-size one, so most of the pixels this peer moves
    // are at full size: 3 x 786,432 against 49,152.
    RunCopies(state, {{4, 1}}, 3);
}
BENCHMARK(BM_AccumulationBlurPeerCopies)->Unit(benchmark::kMillisecond);

// --- Batch meshes -------------------------------------------------------------------------------------
void BM_QuadBatchMeshesFirstBuild(benchmark::State& state)
{
    if (!Stage().ready)
    {
        state.SkipWithError("no GLES device or copy shader");
        return;
    }
    for (auto _ : state)
    {
        // Emptying the cache is kept out of the measured time. Without the release, the second and
        // later iterations would find the array already built and time the cached path.
        state.PauseTiming();
        Support::QuadBatchMeshes::Release();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Support::QuadBatchMeshes::MeshesFor(kBatchWidth, kBatchHeight));
    }
}
// The count is fixed at five builds, so the library does not search for its own number of
// iterations. Such a search would repeat the untimed release along with each build.
BENCHMARK(BM_QuadBatchMeshesFirstBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QuadBatchMeshesCached(benchmark::State& state)
{
    if (!Stage().ready)
    {
        state.SkipWithError("no GLES device or copy shader");
        return;
    }
    // Fills the cache before timing, so no iteration of the loop includes a build, whichever rows
    // ran before this one.
    Support::QuadBatchMeshes::MeshesFor(kBatchWidth, kBatchHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(Support::QuadBatchMeshes::MeshesFor(kBatchWidth, kBatchHeight));
}
BENCHMARK(BM_QuadBatchMeshesCached);

void BM_QuadBatchMeshesArrayRead(benchmark::State& state)
{
    if (!Stage().ready)
    {
        state.SkipWithError("no GLES device or copy shader");
        return;
    }
    // This call makes sure the shared array is there. The loop then reads the static field alone,
    // which is the least that a cached lookup could cost.
    Support::QuadBatchMeshes::MeshesFor(kBatchWidth, kBatchHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(Support::QuadBatchMeshes::meshes);
}
BENCHMARK(BM_QuadBatchMeshesArrayRead);

// --- Glow and light -----------------------------------------------------------------------------------
// The peer of the luminance pyramid: plain copies into square temporaries of the given sides.
void RunSquareCopies(benchmark::State& state, std::vector<int32_t> sides, int fullSizeCopies)
{
    // Works like RunCopies, except that the targets are square, one copy goes to each listed side,
    // and each temporary is returned before the next is taken. All the squares read the full
    // source picture, not the square before them.
    EffectStage& stage = Stage();
    if (!stage.ready)
    {
        state.SkipWithError("no GLES device or copy shader");
        return;
    }
    for (auto _ : state)
    {
        for (int32_t side : sides)
        {
            Api::RenderTexture* square = Api::RenderTexture::GetTemporary(side, side, 0);
            Api::Graphics::Blit(stage.source, square);
            Api::RenderTexture::ReleaseTemporary(square);
        }
        for (int i = 0; i < fullSizeCopies; ++i)
            Api::Graphics::Blit(stage.source, stage.destination);
        stage.Finish(stage.destination);
    }
}

// Shared by the plain bloom row and the streak row, so both run at the same quality and pass count
// and differ in the flare settings alone. It returns false if any of the four shaders is missing.
bool SetBloomShaders(EffectStage& stage, Support::BloomEffect& effect)
{
    effect.blendShader = stage.EffectShader("BloomBlend");
    effect.flareShader = stage.EffectShader("FlareTint");
    effect.blurringShader = stage.EffectShader("BloomBlur");
    effect.brightShader = stage.EffectShader("BloomBright");
    effect.quality = 1;
    effect.blurPasses = 2;
    return effect.blendShader != nullptr && effect.flareShader != nullptr && effect.blurringShader != nullptr &&
           effect.brightShader != nullptr;
}

void BM_BloomQuality1Passes2(benchmark::State& state)
{
    RunEffect<Support::BloomEffect>(state, [](EffectStage& stage, Support::BloomEffect& effect) { return SetBloomShaders(stage, effect); });
}
BENCHMARK(BM_BloomQuality1Passes2)->Unit(benchmark::kMillisecond);

void BM_BloomPeerCopies(benchmark::State& state)
{
    RunCopies(state, {{2, 2}, {4, 10}}, 1);
}
BENCHMARK(BM_BloomPeerCopies)->Unit(benchmark::kMillisecond);

void BM_BloomWithStreaks(benchmark::State& state)
{
    RunEffect<Support::BloomEffect>(state, [](EffectStage& stage, Support::BloomEffect& effect) {
        // SetBloomShaders does not touch the two flare fields, so setting them ahead of the call
        // is enough and they are still in force when the frame runs.
        effect.flareIntensity = 1.0f;
        effect.flareStyle = 1;
        return SetBloomShaders(stage, effect);
    });
}
BENCHMARK(BM_BloomWithStreaks)->Unit(benchmark::kMillisecond);

void BM_BloomWithStreaksPeerCopies(benchmark::State& state)
{
    // The ten further quarter-size copies for the streaks raise the second group from 10 to 20,
    // giving 2 + 20 + 1 = 23 blits a frame against 13 for the plain bloom.
    RunCopies(state, {{2, 2}, {4, 20}}, 1);
}
BENCHMARK(BM_BloomWithStreaksPeerCopies)->Unit(benchmark::kMillisecond);

void BM_BloomFlaresWithGhosts(benchmark::State& state)
{
    RunEffect<Support::BloomFlaresEffect>(state, [](EffectStage& stage, Support::BloomFlaresEffect& effect) {
        effect.blendShader = stage.EffectShader("BloomBlend");
        effect.flareShader = stage.EffectShader("FlareTint");
        effect.maskShader = stage.EffectShader("EdgeMask");
        effect.blurringShader = stage.EffectShader("OffsetBlur");
        effect.addShader = stage.EffectShader("AddGlow");
        effect.streakShader = stage.EffectShader("LegacyStreak");
        effect.brightShader = stage.EffectShader("LegacyBright");
        effect.flaresEnabled = true;
        effect.flareStyle = 0;
        return effect.blendShader != nullptr && effect.brightShader != nullptr && effect.streakShader != nullptr;
    });
}
BENCHMARK(BM_BloomFlaresWithGhosts)->Unit(benchmark::kMillisecond);

void BM_BloomFlaresPeerCopies(benchmark::State& state)
{
    RunCopies(state, {{2, 1}, {4, 9}}, 1);
}
BENCHMARK(BM_BloomFlaresPeerCopies)->Unit(benchmark::kMillisecond);

void BM_FastBloomResolution0(benchmark::State& state)
{
    RunEffect<Support::FastBloomEffect>(state, [](EffectStage& stage, Support::FastBloomEffect& effect) {
        effect.quickBloomShader = stage.EffectShader("FastBloom");
        effect.resolution = 0;
        return effect.quickBloomShader != nullptr;
    });
}
BENCHMARK(BM_FastBloomResolution0)->Unit(benchmark::kMillisecond);

void BM_FastBloomPeerCopies(benchmark::State& state)
{
    RunCopies(state, {{4, 3}}, 1);
}
BENCHMARK(BM_FastBloomPeerCopies)->Unit(benchmark::kMillisecond);

// Its peer is BM_PlainBlit.
void BM_ToneMapperType3(benchmark::State& state)
{
    RunEffect<Support::ToneMapperEffect>(state, [](EffectStage& stage, Support::ToneMapperEffect& effect) {
        effect.toneShader = stage.EffectShader("ToneMapper");
        effect.mapperType = 3;
        return effect.toneShader != nullptr;
    });
}
BENCHMARK(BM_ToneMapperType3)->Unit(benchmark::kMillisecond);

void BM_ToneMapperType6Square256(benchmark::State& state)
{
    RunEffect<Support::ToneMapperEffect>(state, [](EffectStage& stage, Support::ToneMapperEffect& effect) {
        effect.toneShader = stage.EffectShader("ToneMapper");
        effect.mapperType = 6;
        // The side of the first square. The peer's list has to start at the same number and halve
        // from there, so the two must be changed together.
        effect.luminanceTextureSize = 256;
        return effect.toneShader != nullptr;
    });
}
BENCHMARK(BM_ToneMapperType6Square256)->Unit(benchmark::kMillisecond);

void BM_ToneMapperType6PeerCopies(benchmark::State& state)
{
    // Starts at the 256 square and halves eight times, 128 down to 1. The second 1 is not a slip:
    // it stands for the separate 1 x 1 adaptation target. That makes ten squares and one full-size
    // copy.
    RunSquareCopies(state, {256, 128, 64, 32, 16, 8, 4, 2, 1, 1}, 1);
}
BENCHMARK(BM_ToneMapperType6PeerCopies)->Unit(benchmark::kMillisecond);

void BM_VignetteWithCornerBlur(benchmark::State& state)
{
    RunEffect<Support::VignetteAberrationEffect>(state, [](EffectStage& stage, Support::VignetteAberrationEffect& effect) {
        effect.vignettePassShader = stage.EffectShader("Vignette");
        effect.twoPassBlurShader = stage.EffectShader("OffsetBlur");
        effect.aberrationShader = stage.EffectShader("ChromaticAberration");
        // A strength above zero, so that the blur the row is named after has something to do; the
        // peer's five half-size copies count on that blur.
        effect.cornerBlur = 0.5f;
        return effect.vignettePassShader != nullptr && effect.twoPassBlurShader != nullptr && effect.aberrationShader != nullptr;
    });
}
BENCHMARK(BM_VignetteWithCornerBlur)->Unit(benchmark::kMillisecond);

void BM_VignettePeerCopies(benchmark::State& state)
{
    RunCopies(state, {{2, 5}}, 2);
}
BENCHMARK(BM_VignettePeerCopies)->Unit(benchmark::kMillisecond);

void BM_LightShaftsHalfPasses2(benchmark::State& state)
{
    RunEffect<Support::LightShaftsEffect>(state, [](EffectStage& stage, Support::LightShaftsEffect& effect) {
        effect.shaftsShader = stage.EffectShader("LightShafts");
        effect.clearShader = stage.EffectShader("BlackFill");
        effect.shaftResolution = 1;
        effect.blurPasses = 2;
        return effect.shaftsShader != nullptr && effect.clearShader != nullptr;
    });
}
BENCHMARK(BM_LightShaftsHalfPasses2)->Unit(benchmark::kMillisecond);

void BM_LightShaftsPeerCopies(benchmark::State& state)
{
    RunCopies(state, {{2, 5}}, 1);
}
BENCHMARK(BM_LightShaftsPeerCopies)->Unit(benchmark::kMillisecond);

// --- Colour and edge effects ------------------------------------------------------------------------
// Single-pass frames against BM_PlainBlit; the multi-pass ones against chained copies at the sizes
// their passes write. The depth-reading effects read a published depth picture, as a camera publishes its own.
void PublishDepth(EffectStage& stage)
{
    // Puts the source picture under the name the shaders look for, in the shared pass context, so
    // CreateSharedPassContext must have run. The property is global and stays set after the row
    // ends. What the shaders read as depth is the colour ramp, so the output is not a meaningful
    // picture, but the passes still run. The leading :: picks the native Texture class and not the
    // script one.
    SetSheetTexture(g_SharedPassContext->properties, ShaderPropertyID("_CameraDepthTexture"),
                    static_cast<::Texture*>(ScriptingObjectToNative(stage.source)));
}

// Plain copies into temporaries of the listed sizes (one each), each reading the one before as the
// effects' passes read theirs, then the full-size copies from the last. A pass that reads a texture
// just drawn waits for the rasteriser; copies that all read the source would not, and on llvmpipe
// that wait is most of what the submitting thread spends on a chain.
void RunCopiesAt(benchmark::State& state, const std::vector<std::pair<int32_t, int32_t>>& sizes, int fullSizeCopies)
{
    EffectStage& stage = Stage();
    if (!stage.ready)
    {
        state.SkipWithError("no GLES device or copy shader");
        return;
    }
    // Declared outside the loop so that its storage is reused: after the first frame push_back
    // need not allocate, and the list adds almost nothing to the measured time.
    std::vector<Api::RenderTexture*> taken;
    for (auto _ : state)
    {
        // The chain starts at the source picture. If the size list were empty, the full-size
        // copies would read the source directly, as in BM_PlainBlit.
        Api::RenderTexture* previous = stage.source;
        for (const auto& [width, height] : sizes)
        {
            // The temporaries are held until the frame's copies are done. Given back at once, a
            // texture could be handed out again for the next entry of the same size, as in {half,
            // half}, and the blit would then read and write the same texture.
            Api::RenderTexture* next = Api::RenderTexture::GetTemporary(width, height, 0);
            Api::Graphics::Blit(previous, next);
            taken.push_back(next);
            previous = next;
        }
        for (int i = 0; i < fullSizeCopies; ++i)
            Api::Graphics::Blit(previous, stage.destination);
        // The release has to wait for the full-size copies, because they read the last temporary
        // in the list.
        for (Api::RenderTexture* texture : taken)
            Api::RenderTexture::ReleaseTemporary(texture);
        // Without this the next frame would release the same textures a second time.
        taken.clear();
        stage.Finish(stage.destination);
    }
}

// Loads all seven shaders whichever mode is asked for, so the setup is the same for each row. It
// returns the reference it was given, which lets the caller set the mode in the same statement.
Support::AntialiasingEffect& WithAntialiasingShaders(EffectStage& stage, Support::AntialiasingEffect& effect)
{
    effect.mode0Shader = stage.EffectShader("EdgeBlend0");
    effect.mode1Shader = stage.EffectShader("EdgeBlend1");
    effect.mode2Shader = stage.EffectShader("EdgeBlend2");
    effect.mode3Shader = stage.EffectShader("EdgeBlend3");
    effect.mode4Shader = stage.EffectShader("NeighbourBlend");
    effect.mode5Shader = stage.EffectShader("EdgeBlend5");
    effect.mode6Shader = stage.EffectShader("TwoPassAntialias");
    return effect;
}

void BM_AntialiasingMode(benchmark::State& state)
{
    // The mode comes from the Arg values at the registration below and is captured by value. One
    // function thus yields four rows, named after their argument.
    const auto mode = static_cast<int32_t>(state.range(0));
    RunEffect<Support::AntialiasingEffect>(state, [mode](EffectStage& stage, Support::AntialiasingEffect& effect) {
        WithAntialiasingShaders(stage, effect).mode = mode;
        return effect.mode5Shader != nullptr && effect.mode6Shader != nullptr;
    });
}
BENCHMARK(BM_AntialiasingMode)->Arg(1)->Arg(3)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_AntialiasingMode6PeerCopies(benchmark::State& state)
{
    // One full-size temporary and then one full-size copy that reads it: two chained passes. This
    // row is the peer of mode 6 alone.
    RunCopiesAt(state, {{kWidth, kHeight}}, 1);
}
BENCHMARK(BM_AntialiasingMode6PeerCopies)->Unit(benchmark::kMillisecond);

void BM_UnsharpContrast(benchmark::State& state)
{
    RunEffect<Support::UnsharpContrastEffect>(state, [](EffectStage& stage, Support::UnsharpContrastEffect& effect) {
        effect.blurringShader = stage.EffectShader("OffsetBlur");
        effect.compositeShader = stage.EffectShader("UnsharpComposite");
        return effect.blurringShader != nullptr && effect.compositeShader != nullptr;
    });
}
BENCHMARK(BM_UnsharpContrast)->Unit(benchmark::kMillisecond);

void BM_UnsharpContrastPeerCopies(benchmark::State& state)
{
    const std::pair<int32_t, int32_t> quarter{kWidth / 4, kHeight / 4};
    // The chain runs 1024 x 768, 512 x 384, 256 x 192 three times, and back up to full size: four
    // temporaries and five blits.
    RunCopiesAt(state, {{kWidth / 2, kHeight / 2}, quarter, quarter, quarter}, 1);
}
BENCHMARK(BM_UnsharpContrastPeerCopies)->Unit(benchmark::kMillisecond);

void BM_ContrastStretch(benchmark::State& state)
{
    RunEffect<Support::ContrastStretchEffect>(state, [](EffectStage& stage, Support::ContrastStretchEffect& effect) {
        effect.luminanceShader = stage.EffectShader("LuminanceMeasure");
        effect.reduceShader = stage.EffectShader("LuminanceReduce");
        effect.adaptShader = stage.EffectShader("LuminanceAdapt");
        effect.applyShader = stage.EffectShader("ContrastStretch");
        // The row calls Start itself before the first frame. The result is then read from the
        // enabled flag, so if the effect is not enabled after Start, the row is skipped and not
        // timed.
        effect.Start();
        return effect.get_enabled();
    });
}
BENCHMARK(BM_ContrastStretch)->Unit(benchmark::kMillisecond);

// The measure at full size, each halving down to one texel, the 1 x 1 adaptation and the stretch.
void BM_ContrastStretchPeerCopies(benchmark::State& state)
{
    std::vector<std::pair<int32_t, int32_t>> sizes{{kWidth, kHeight}};
    // Halves until both sides are 1, holding the shorter side at 1 so that it never reaches 0.
    // From 1024 x 768 the steps run 512 x 384 and so on down to 4 x 3, then 2 x 1 (3 / 2 rounds
    // down) and 1 x 1, ten halvings in all. With || the loop goes on while either side is still
    // above 1.
    for (int32_t w = kWidth, h = kHeight; w > 1 || h > 1;)
    {
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        sizes.emplace_back(w, h);
    }
    // A second 1 x 1 target after the one that ends the halvings. With the full-size measure in
    // front, the list holds 1 + 10 + 1 = 12 temporaries.
    sizes.emplace_back(1, 1);
    RunCopiesAt(state, sizes, 1);
}
BENCHMARK(BM_ContrastStretchPeerCopies)->Unit(benchmark::kMillisecond);

void BM_CurvesColorCorrection(benchmark::State& state)
{
    // Argument 0 runs the curves alone and 1 adds the selective pass. The first is to be held
    // against BM_PlainBlit, the second against the two chained full-size copies of the next row.
    const bool selective = state.range(0) != 0;
    RunEffect<Support::CurvesColorCorrection>(state, [selective](EffectStage& stage, Support::CurvesColorCorrection& effect) {
        effect.curvesShader = stage.EffectShader("CurvesLookup");
        effect.depthCurvesShader = stage.EffectShader("CurvesDepthLookup");
        effect.selectiveShader = stage.EffectShader("SelectiveColor");
        effect.selectiveCorrection = selective;
        return effect.curvesShader != nullptr && effect.selectiveShader != nullptr;
    });
}
BENCHMARK(BM_CurvesColorCorrection)->ArgName("selective")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CurvesSelectivePeerCopies(benchmark::State& state)
{
    RunCopiesAt(state, {{kWidth, kHeight}}, 1);
}
BENCHMARK(BM_CurvesSelectivePeerCopies)->Unit(benchmark::kMillisecond);

void BM_LutColorCorrection(benchmark::State& state)
{
    RunEffect<Support::LutColorCorrection>(state, [](EffectStage& stage, Support::LutColorCorrection& effect) {
        effect.lutShader = stage.EffectShader("VolumeLookup");
        return effect.lutShader != nullptr;
    });
}
BENCHMARK(BM_LutColorCorrection)->Unit(benchmark::kMillisecond);

void BM_EdgeOutline(benchmark::State& state)
{
    RunEffect<Support::EdgeOutlineEffect>(state, [](EffectStage& stage, Support::EdgeOutlineEffect& effect) {
        // The depth picture is published while configuring, before the untimed first frame, so the
        // shader finds it from the first draw on.
        PublishDepth(stage);
        effect.edgeShader = stage.EffectShader("EdgeDetect");
        return effect.edgeShader != nullptr;
    });
}
BENCHMARK(BM_EdgeOutline)->Unit(benchmark::kMillisecond);

void BM_CreaseShadingSoftness1(benchmark::State& state)
{
    RunEffect<Support::CreaseShadingEffect>(state, [](EffectStage& stage, Support::CreaseShadingEffect& effect) {
        PublishDepth(stage);
        effect.blurringShader = stage.EffectShader("OffsetBlur");
        effect.depthCopyShader = stage.EffectShader("DepthFetch");
        effect.creaseCompositeShader = stage.EffectShader("CreaseComposite");
        effect.softness = 1;
        return effect.creaseCompositeShader != nullptr;
    });
}
BENCHMARK(BM_CreaseShadingSoftness1)->Unit(benchmark::kMillisecond);

void BM_CreaseShadingPeerCopies(benchmark::State& state)
{
    const std::pair<int32_t, int32_t> half{kWidth / 2, kHeight / 2};
    // One full-size temporary, three at 512 x 384 and a final full-size copy: five chained blits.
    RunCopiesAt(state, {{kWidth, kHeight}, half, half, half}, 1);
}
BENCHMARK(BM_CreaseShadingPeerCopies)->Unit(benchmark::kMillisecond);

// The curves baked through their script calls against the same 256 x 9 texels written straight.
void BM_RebuildLookups(benchmark::State& state)
{
    EffectStage& stage = Stage();
    // This row does not go through RunEffect, because it times one method and not a whole frame.
    // The conditional keeps Add from running on a stage that is not ready, so a missing device and
    // a failed component both end in the null test below.
    auto* effect = stage.ready ? stage.Add<Support::CurvesColorCorrection>() : nullptr;
    if (effect == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    effect->curvesShader = stage.EffectShader("CurvesLookup");
    effect->depthCurvesShader = stage.EffectShader("CurvesDepthLookup");
    effect->selectiveShader = stage.EffectShader("SelectiveColor");
    // The first call is left out of the timing, so one-time setup such as making textures does not
    // count and the loop measures repeated rebuilds. There is no read-back here, so this is the
    // submitting thread's work alone.
    effect->RebuildLookups();
    for (auto _ : state)
        effect->RebuildLookups();
    effect->set_enabled(false);
}
BENCHMARK(BM_RebuildLookups)->Unit(benchmark::kMicrosecond);

void BM_RebuildLookupsPeer(benchmark::State& state)
{
    EffectStage& stage = Stage();
    if (!stage.ready)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    // Takes the column count from the effect class, so the peer keeps the same width if the
    // lookup's width changes.
    constexpr int32_t kColumns = Support::CurvesColorCorrection::kLookupWidth;
    auto* rgb = stage.Keep(VortanNew<Api::Texture2D>(kColumns, 4, kTextureFormat, false, true));
    auto* rgbDepth = stage.Keep(VortanNew<Api::Texture2D>(kColumns, 4, kTextureFormat, false, true));
    auto* depth = stage.Keep(VortanNew<Api::Texture2D>(kColumns, 1, kTextureFormat, false, true));
    for (auto _ : state)
    {
        for (int32_t x = 0; x < kColumns; ++x)
        {
            // Writes a straight line from 0 to 1 as grey, which costs one division per column and
            // no curve evaluation. What the effect's row takes beyond this is mostly the price of
            // evaluating its curves.
            const float v = static_cast<float>(x) / (kColumns - 1);
            const Api::Color grey(v, v, v, 1.0f);
            // Rows 0 to 2 of the two four-row textures get the column's grey; the fourth row is
            // left as created. The one-row texture is written once per column, after this loop.
            for (int32_t row = 0; row < 3; ++row)
            {
                rgb->SetPixel(x, row, grey);
                rgbDepth->SetPixel(x, row, grey);
            }
            depth->SetPixel(x, 0, grey);
        }
        // The three uploads stay inside the timed loop, since bringing the texels to the device is
        // part of a rebuild.
        rgb->Apply(true, false);
        rgbDepth->Apply(true, false);
        depth->Apply(true, false);
    }
}
BENCHMARK(BM_RebuildLookupsPeer)->Unit(benchmark::kMicrosecond);

constexpr int32_t kStripSlices = 32; // a 1024 x 32 strip

void BM_ConvertStrip(benchmark::State& state)
{
    EffectStage& stage = Stage();
    auto* effect = stage.ready ? stage.Add<Support::LutColorCorrection>() : nullptr;
    if (effect == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    constexpr int32_t n = kStripSlices;
    // The strip holds 32 slices of 32 x 32 side by side, so it is 32 x 32 = 1024 texels wide and
    // 32 high, 32,768 texels in all.
    auto* strip = stage.Keep(VortanNew<Api::Texture2D>(n * n, n, kTextureFormat, false));
    auto* pixels = System::ArrayOf<Api::Color>::New(n * n * n);
    // The red value repeats after 255 texels, which does not line up with the 32-texel slices, so
    // neighbouring slices hold different data.
    for (int32_t i = 0; i < n * n * n; ++i)
        (*pixels)[i] = Api::Color(static_cast<float>(i % 255) / 255.0f, 0.5f, 0.25f, 1.0f);
    strip->SetPixels(pixels);
    strip->Apply(false, false);
    // The string is made once before the loop, so its allocation is not counted in the conversion.
    auto* path = System::String::New("bench");
    for (auto _ : state)
        effect->ConvertStrip(strip, path);
    effect->set_enabled(false);
}
BENCHMARK(BM_ConvertStrip)->Unit(benchmark::kMicrosecond);

void BM_ConvertStripPlainLoop(benchmark::State& state)
{
    // Needs neither the device nor the script runtime, so this row runs even where the stage could
    // not be built.
    constexpr int32_t n = kStripSlices;
    std::vector<Api::Color> strip(static_cast<size_t>(n * n * n), Api::Color(0.5f, 0.5f, 0.25f, 1.0f));
    std::vector<Api::Color> volume(strip.size());
    for (auto _ : state)
    {
        // Slices lie side by side in the strip, and j runs against the strip's rows, so j = 0
        // reads the last one. For i = 3, j = 1, k = 2 the target is 3 + 32 + 2048 = 2083 and the
        // source is 30 x 1024 + 2 x 32 + 3 = 30,787. The target index rises by one at each step,
        // so the volume is written in memory order.
        for (int32_t k = 0; k < n; ++k)
            for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < n; ++i)
                    volume[static_cast<size_t>(i + n * j + n * n * k)] = strip[static_cast<size_t>((n - 1 - j) * n * n + k * n + i)];
        // Without a visible use of the result the compiler could drop the whole copy.
        benchmark::DoNotOptimize(volume.data());
    }
}
BENCHMARK(BM_ConvertStripPlainLoop)->Unit(benchmark::kMicrosecond);

// --- Depth and film noise ----------------------------------------------------------------------------
void BM_DepthOcclusionFactor2Smoothing2(benchmark::State& state)
{
    RunEffect<Support::DepthOcclusionEffect>(state, [](EffectStage& stage, Support::DepthOcclusionEffect& effect) {
        effect.occlusionShader = stage.EffectShader("DepthOcclusion");
        effect.downsampleFactor = 2;
        effect.smoothingAmount = 2;
        // Start runs before the result is read, and effectSupported is the effect's own verdict,
        // so a device it does not support gives a skipped row.
        effect.Start();
        return effect.effectSupported;
    });
}
BENCHMARK(BM_DepthOcclusionFactor2Smoothing2)->Unit(benchmark::kMillisecond);

void BM_DepthOcclusionPeerCopies(benchmark::State& state)
{
    // One half-size copy and three at full size, four blits a frame, all reading the source
    // picture.
    RunCopies(state, {{2, 1}}, 3);
}
BENCHMARK(BM_DepthOcclusionPeerCopies)->Unit(benchmark::kMillisecond);

void BM_ObscuranceShift1Blur1(benchmark::State& state)
{
    RunEffect<Support::ObscuranceEffect>(state, [](EffectStage& stage, Support::ObscuranceEffect& effect) {
        effect.obscuranceShader = stage.EffectShader("Obscurance");
        effect.downsampleShift = 1;
        effect.blurPasses = 1;
        return effect.obscuranceShader != nullptr;
    });
}
BENCHMARK(BM_ObscuranceShift1Blur1)->Unit(benchmark::kMillisecond);

void BM_ObscurancePeerCopies(benchmark::State& state)
{
    // One half-size and four full-size copies, one full-size copy more than the peer of the row
    // for the other occlusion effect.
    RunCopies(state, {{2, 1}}, 4);
}
BENCHMARK(BM_ObscurancePeerCopies)->Unit(benchmark::kMillisecond);

void BM_DistanceAndHeightFog(benchmark::State& state)
{
    RunEffect<Support::DistanceHeightFogEffect>(state, [](EffectStage& stage, Support::DistanceHeightFogEffect& effect) {
        effect.fogPassShader = stage.EffectShader("DistanceHeightFog");
        return effect.fogPassShader != nullptr;
    });
}
BENCHMARK(BM_DistanceAndHeightFog)->Unit(benchmark::kMillisecond);

void BM_GrainScratch(benchmark::State& state)
{
    RunEffect<Support::GrainScratchEffect>(state, [](EffectStage& stage, Support::GrainScratchEffect& effect) {
        effect.basicNoiseShader = stage.EffectShader("GrainScratchBasic");
        effect.colorNoiseShader = stage.EffectShader("GrainScratchColor");
        // The grain and scratch maps are two separate ramps, made before timing like the shaders.
        effect.grainMap = stage.Ramp();
        effect.scratchMap = stage.Ramp();
        effect.Start();
        return effect.get_enabled();
    });
}
BENCHMARK(BM_GrainScratch)->Unit(benchmark::kMillisecond);

// The fog and the old-film overlay each write the picture once: their peer is BM_PlainBlit.

void BM_FilmGrainGrid(benchmark::State& state)
{
    RunEffect<Support::FilmGrainEffect>(state, [](EffectStage& stage, Support::FilmGrainEffect& effect) {
        effect.grainShader = stage.EffectShader("FilmGrain");
        effect.noiseMap = stage.Ramp();
        return effect.grainShader != nullptr;
    });
}
BENCHMARK(BM_FilmGrainGrid)->Unit(benchmark::kMillisecond);

// The grid's peer: one copy and one mesh of as many quads as the grid draws at 1024 x 768.
void BM_FilmGrainPeerCopyAndMesh(benchmark::State& state)
{
    // 16 x 13 = 208 quads. The number is written out here and not taken from the effect, so it has
    // to be recounted if the picture size changes.
    constexpr int32_t kGridQuads = 16 * 13;
    EffectStage& stage = Stage();
    Api::Shader* shader = stage.ready ? stage.EffectShader("FilmGrain") : nullptr;
    if (shader == nullptr)
    {
        state.SkipWithError("no GLES device or grain shader");
        return;
    }
    Api::Material* material = stage.Keep(VortanNew<Api::Material>(shader));
    // All the quads are asked for as one mesh, so the peer submits them in a single draw.
    Api::Mesh* mesh = Support::QuadBatchMeshes::MeshFor(kGridQuads, 0, kWidth, kHeight);
    for (auto _ : state)
    {
        Api::Graphics::Blit(stage.source, stage.destination);
        // DrawMeshNow draws into the current target, so the destination is bound explicitly after
        // the blit and does not rely on what the blit left bound.
        Api::Graphics::SetRenderTarget(stage.destination);
        // DrawMeshNow uses the pass set last, so this has to come after the blit, which sets a
        // pass of its own, and before the draw. It is repeated each frame for the same reason.
        material->SetPass(0);
        Api::Graphics::DrawMeshNow(mesh, Api::Matrix4x4::Identity());
        stage.Finish(stage.destination);
    }
}
BENCHMARK(BM_FilmGrainPeerCopyAndMesh)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// The two sizes that the chained peers below list over and over. Each mention in a list is one
// temporary and one blit: {kHalf, kHalf} with two full-size copies makes four.
const std::pair<int32_t, int32_t> kHalf{kWidth / 2, kHeight / 2};
const std::pair<int32_t, int32_t> kQuarter{kWidth / 4, kHeight / 4};
// With a tile of 8 the velocity tiles come to 1024 / 8 by 768 / 8, that is 128 x 96. It is the
// peer's own figure and does not set anything in the effect.
constexpr int32_t kMotionTileSize = 8;
} // namespace

void BM_LensDiscBlurHalf(benchmark::State& state)
{
    RunEffect<Support::BokehDepthOfFieldEffect>(state, [](EffectStage& stage, Support::BokehDepthOfFieldEffect& effect) {
        PublishDepth(stage);
        effect.depthBlurShader = stage.EffectShader("LensBlur");
        return effect.depthBlurShader != nullptr;
    });
}
BENCHMARK(BM_LensDiscBlurHalf)->Unit(benchmark::kMillisecond);

void BM_LensDiscBlurPeerCopies(benchmark::State& state)
{
    // The two half-size passes come first and both full-size ones after them, so the second
    // full-size copy reads the same half-size texture as the first.
    RunCopiesAt(state, {kHalf, kHalf}, 2);
}
BENCHMARK(BM_LensDiscBlurPeerCopies)->Unit(benchmark::kMillisecond);

bool SetFocusShaders(EffectStage& stage, Support::FocusBlurEffect& effect, bool bokeh)
{
    // Publishes the depth picture along with the shaders, so the three rows that use this helper
    // need no call of their own.
    PublishDepth(stage);
    effect.blurringShader = stage.EffectShader("FocusBlur");
    effect.compositeShader = stage.EffectShader("FocusComposite");
    effect.bokehDrawShader = stage.EffectShader("FocusBokeh");
    effect.resolutionLevel = 4;
    effect.blurIterationCount = 2;
    effect.bokehEnabled = bokeh;
    // With bokeh on, the targets mask holds the bokeh stage's bit; otherwise it is 1. The flag
    // above and this mask are set from the same argument, so they always agree.
    effect.bokehTargets = bokeh ? Support::FocusBlurEffect::kBokehStageBit : 1;
    // The bokeh shader does not count in this result. BM_FocusBokehQuads, which cannot do without
    // it, checks the material made from it instead.
    return effect.compositeShader != nullptr && effect.blurringShader != nullptr;
}

void BM_FocusBlurLevel4Iterations2(benchmark::State& state)
{
    RunEffect<Support::FocusBlurEffect>(state, [](EffectStage& stage, Support::FocusBlurEffect& effect) { return SetFocusShaders(stage, effect, false); });
}
BENCHMARK(BM_FocusBlurLevel4Iterations2)->Unit(benchmark::kMillisecond);

void BM_FocusBlurPeerCopies(benchmark::State& state)
{
    // Four halves, five quarters and two full-size copies: nine temporaries held at once and
    // eleven blits a frame.
    RunCopiesAt(state, {kHalf, kHalf, kHalf, kHalf, kQuarter, kQuarter, kQuarter, kQuarter, kQuarter}, 2);
}
BENCHMARK(BM_FocusBlurPeerCopies)->Unit(benchmark::kMillisecond);

void BM_FocusBlurWithBokeh(benchmark::State& state)
{
    RunEffect<Support::FocusBlurEffect>(state, [](EffectStage& stage, Support::FocusBlurEffect& effect) { return SetFocusShaders(stage, effect, true); });
}
BENCHMARK(BM_FocusBlurWithBokeh)->Unit(benchmark::kMillisecond);

void BM_FocusBlurWithBokehPeerCopies(benchmark::State& state)
{
    // One half and two quarters more than the peer without bokeh, so fourteen blits. The quads are
    // not part of this chain; BM_FocusBokehQuads and its peer mesh time them on their own.
    RunCopiesAt(state, {kHalf, kHalf, kHalf, kHalf, kHalf, kQuarter, kQuarter, kQuarter, kQuarter, kQuarter, kQuarter, kQuarter}, 2);
}
BENCHMARK(BM_FocusBlurWithBokehPeerCopies)->Unit(benchmark::kMillisecond);

void BM_TiltShiftShift1(benchmark::State& state)
{
    RunEffect<Support::TiltFocusEffect>(state, [](EffectStage& stage, Support::TiltFocusEffect& effect) {
        effect.tiltShader = stage.EffectShader("TiltShift");
        effect.downsampleShift = 1;
        return effect.tiltShader != nullptr;
    });
}
BENCHMARK(BM_TiltShiftShift1)->Unit(benchmark::kMillisecond);

void BM_TiltShiftPeerCopies(benchmark::State& state)
{
    RunCopiesAt(state, {kHalf}, 1);
}
BENCHMARK(BM_TiltShiftPeerCopies)->Unit(benchmark::kMillisecond);

void BM_MotionBlurMode2(benchmark::State& state)
{
    RunEffect<Support::CameraMotionBlurEffect>(state, [](EffectStage& stage, Support::CameraMotionBlurEffect& effect) {
        PublishDepth(stage);
        effect.motionShader = stage.EffectShader("CameraMotionBlur");
        // Start is called after the shader is set and before the first frame, which RunEffect
        // leaves untimed.
        effect.Start();
        return effect.motionShader != nullptr;
    });
}
BENCHMARK(BM_MotionBlurMode2)->Unit(benchmark::kMillisecond);

void BM_MotionBlurPeerCopies(benchmark::State& state)
{
    const std::pair<int32_t, int32_t> tiles{kWidth / kMotionTileSize, kHeight / kMotionTileSize};
    // Velocity at full size, two passes at 128 x 96 and the final copy at full size. The small
    // passes move 12,288 pixels each, about a sixty-fourth of a full one, so they cost little
    // beyond their submission.
    RunCopiesAt(state, {{kWidth, kHeight}, tiles, tiles}, 1);
}
BENCHMARK(BM_MotionBlurPeerCopies)->Unit(benchmark::kMillisecond);

// The focus blur's bokeh quads over a 256 x 192 target (the cached quad meshes, cleared target, the
// add onto the final target) against the same frame drawing one mesh of the same vertex count.
namespace
{
// The quad peer draws one quad for each pixel of this size: 256 x 192 = 49,152. Enlarging the
// target therefore raises the vertex load as well as the fill.
constexpr int32_t kBokehWidth = 256;
constexpr int32_t kBokehHeight = 192;

// The three pictures that one bokeh draw works with, all of the same size. They are plain
// pointers, kept alive by the handles taken in MakeBokehTargets.
struct BokehTargets
{
    Api::RenderTexture* info;
    Api::RenderTexture* target;
    Api::RenderTexture* final;
};

BokehTargets MakeBokehTargets(EffectStage& stage)
{
    // The info and target pictures use the half-float format, while the final one has the same
    // 32-bit format as the stage's pictures.
    constexpr int32_t kHalfFloat = 2;
    return {stage.Keep(VortanNew<Api::RenderTexture>(kBokehWidth, kBokehHeight, 0, kHalfFloat)),
            stage.Keep(VortanNew<Api::RenderTexture>(kBokehWidth, kBokehHeight, 0, kHalfFloat)),
            stage.Keep(VortanNew<Api::RenderTexture>(kBokehWidth, kBokehHeight, 0, kPictureFormat))};
}
} // namespace

void BM_FocusBokehQuads(benchmark::State& state)
{
    EffectStage& stage = Stage();
    auto* effect = stage.ready ? stage.Add<Support::FocusBlurEffect>() : nullptr;
    // The tests depend on their order: the effect must exist before its shaders are set, the
    // shaders must be set before EnsureResources runs, and the material is looked at only after
    // that call has succeeded.
    if (effect == nullptr || !SetFocusShaders(stage, *effect, true) || !effect->EnsureResources() || effect->bokehMaterial == nullptr)
    {
        state.SkipWithError("no GLES device or bokeh shader");
        return;
    }
    const BokehTargets targets = MakeBokehTargets(stage);
    for (auto _ : state)
    {
        // Calls the drawing step by itself, so none of the focus blur's other passes are in the
        // time. The picture passed as info is never drawn into by this row, so the quads work from
        // whatever it holds after creation.
        effect->DrawBokeh(targets.info, targets.target, targets.final);
        stage.Finish(targets.final);
    }
    effect->set_enabled(false);
}
BENCHMARK(BM_FocusBokehQuads)->Unit(benchmark::kMillisecond);

void BM_FocusBokehPeerMesh(benchmark::State& state)
{
    EffectStage& stage = Stage();
    Api::Shader* shader = stage.ready ? stage.EffectShader("FocusBokeh") : nullptr;
    if (shader == nullptr)
    {
        state.SkipWithError("no GLES device or bokeh shader");
        return;
    }
    auto* material = stage.Keep(VortanNew<Api::Material>(shader));
    // Asks for all 49,152 quads as one mesh, so the difference from the effect's row is the cost
    // of going through its set of cached meshes.
    Api::Mesh* mesh = stage.Keep(Support::QuadBatchMeshes::MeshFor(kBokehWidth * kBokehHeight, 0, kBokehWidth, kBokehHeight));
    const BokehTargets targets = MakeBokehTargets(stage);
    for (auto _ : state)
    {
        // Finish has set the active texture to null at the end of the previous frame, so the
        // target must be bound again before the clear and the draw, which both act on the active
        // one.
        Api::RenderTexture::set_active(targets.target);
        // Clears colour but not depth, as the targets are created with no depth buffer. Clearing
        // each frame also keeps the quads from adding up over the iterations.
        Api::GL::Clear(false, true, Api::Color(0.0f, 0.0f, 0.0f, 0.0f));
        material->SetPass(0);
        Api::Graphics::DrawMeshNow(mesh, Api::Matrix4x4::Identity());
        // The blit reads the target after the mesh is drawn, so it waits for that draw, and Finish
        // then reads from the final picture just as the effect's row does.
        Api::Graphics::Blit(targets.target, targets.final);
        stage.Finish(targets.final);
    }
}
BENCHMARK(BM_FocusBokehPeerMesh)->Unit(benchmark::kMillisecond);

// A colour set-up pass from script: 1,000 Material.SetColor calls by property name (four names in
// turn, as the game's colour set-up names its properties) against the engine setting the same colours
// by the ids it interned beforehand (goal: within 1.5x); the script calls by id beside them.
#include <benchmark/benchmark.h>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchShaders.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Material.h"

namespace
{
// Times three ways to set the same colours on one material: from script by name, from script by
// id, and directly on the engine material. A single world, built on first use, holds the material,
// its script object, and the names and ids prepared in advance. ColorPass runs the shared loop and
// takes the one call that differs as a lambda, so each benchmark has the same loop, name order and
// colours.
constexpr int kCallsPerPass = 1000;
constexpr int kNameCount = 4;
// The shader below declares only _Color as a property; the other three are set on the material
// without a declaration there.
const char* const kNames[kNameCount] = {"_Color", "_TintColor", "_EmissionColor", "_SpecColor"};

const char* const kColorProgram = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
                                  "uniform highp mat4 glstate_matrix_mvp;\nvoid main(){ gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                                  "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nout lowp vec4 c;\nvoid main(){ c = _Color; }\n#endif\n";

struct ColorWorld
{
    ColorWorld()
    {
        // The gles member is constructed before this body runs, so its device is already decided
        // when the image starts. Each early return leaves ready false, which Begin turns into a
        // skipped benchmark.
        BehaviourBench::StartBenchEngineImage();
        if (gles.device == nullptr)
            return;
        Shader* shader = BenchLoadShader(
            R"({"name": "Bench/ColorNames", "properties": [{"name": "_Color", "type": "Color", "default": [1, 1, 1, 1]}],
            "subShaders": [{"passes": [{"name": "P", "tags": {"LightMode": "Always"}, "state": {}, "program": "n.glsl"}]}]})",
            kColorProgram);
        if (shader == nullptr)
            return;
        material = Material::CreateMaterial(shader, 0);
        script = static_cast<TavixEngine::Material*>(GetScriptingObjectForNative(material));
        if (script == nullptr)
            return;
        // The handle is not stored or freed, so the script object stays alive for the rest of the
        // run, as do the name strings below.
        VortanApiGCHandleNew(script, false);
        for (int i = 0; i < kNameCount; ++i)
        {
            // Strings and ids are made here so the timed calls pay for neither creating a string
            // nor interning an id up front.
            names[i] = System::String::New(kNames[i]);
            VortanApiGCHandleNew(names[i], false);
            ids[i] = ShaderPropertyID(kNames[i]);
        }
        ready = true;
    }

    bool Begin(benchmark::State& state) const
    {
        if (!ready)
            state.SkipWithError("no GLES device or material");
        return ready;
    }

    BenchGLESDevice gles;
    Material* material = nullptr;
    TavixEngine::Material* script = nullptr;
    System::String* names[kNameCount] = {};
    FastPropertyName ids[kNameCount];
    bool ready = false;
};

ColorWorld& World()
{
    static ColorWorld s_World;
    return s_World;
}

float Shade(int i)
{
    // Runs from 0 at i = 0 to 1 at i = 255 and then starts over. A name returns every four calls
    // with a different shade, also from one pass to the next: the first name ends a pass on
    // 228/255 and begins the next on 0.
    return float(i % 256) / 255.0f;
}

// One pass of the calls, the colour changing with each call.
template <class SetOne>
void ColorPass(benchmark::State& state, SetOne setOne)
{
    ColorWorld& world = World();
    // A failed set-up has to return before the timing loop, since script and material may still be
    // null.
    if (!world.Begin(state))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerPass; ++i)
            setOne(world, i);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerPass);
}

void BM_MaterialSetColorByNameScript(benchmark::State& state)
{
    ColorPass(state, [](ColorWorld& world, int i) {
        world.script->SetColorByName(world.names[i % kNameCount], TavixEngine::Color(Shade(i), 0.5f, 0.25f, 1.0f));
    });
}
BENCHMARK(BM_MaterialSetColorByNameScript)->Unit(benchmark::kMicrosecond);

void BM_MaterialSetColorByIdScript(benchmark::State& state)
{
    ColorPass(state, [](ColorWorld& world, int i) {
        world.script->SetColorById(world.ids[i % kNameCount].index, TavixEngine::Color(Shade(i), 0.5f, 0.25f, 1.0f));
    });
}
BENCHMARK(BM_MaterialSetColorByIdScript)->Unit(benchmark::kMicrosecond);

void BM_MaterialSetColorEngine(benchmark::State& state)
{
    ColorPass(state, [](ColorWorld& world, int i) {
        world.material->SetColor(world.ids[i % kNameCount], ColorRGBAf(Shade(i), 0.5f, 0.25f, 1.0f));
    });
}
BENCHMARK(BM_MaterialSetColorEngine)->Unit(benchmark::kMicrosecond);
} // namespace

// The tween library's hot paths against plain code doing the same work:
// - each of the 32 curves evaluated 1,000,000 times through a component's bound easeFunction against
//   the same formula called directly (goal: within 1.3x);
// - MeasurePath of 100 points against the same 2,001 Catmull-Rom samples and chord sums in a plain
//   loop over a padded array (goal: within 1.2x);
// - NormaliseArguments of a 12-entry table against the core library's shallow copy of the same
//   table (goal: within 3x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Scripts/Support/Tween/Tweener.h"

namespace
{
using Support::Tweener;
using TavixEngine::Vector3;

constexpr int kEvaluations = 1000000;
constexpr int kFractions = 1024; // fractions cycle in cache: the arithmetic is measured
constexpr int kPathPoints = 100;
constexpr int kTableEntries = 12;

const std::vector<float>& Fractions()
{
    static const std::vector<float> s_Fractions = [] {
        std::vector<float> fractions(kFractions);
        for (int i = 0; i < kFractions; ++i)
            fractions[i] = static_cast<float>(i) / static_cast<float>(kFractions - 1);
        return fractions;
    }();
    return s_Fractions;
}

void StartRuntime()
{
    static const bool s_Started = [] {
        BehaviourBench::StartBenchScriptRuntime();
        return true;
    }();
    (void)s_Started;
}

// A component with the curve bound as reading its table binds it (static data keeps it reachable).
Tweener* g_Tween = nullptr;

void BM_EaseBound(benchmark::State& state)
{
    StartRuntime();
    if (g_Tween == nullptr)
        g_Tween = VortanNew<Tweener>();
    g_Tween->easeCurve = static_cast<Support::EaseCurve>(state.range(0));
    g_Tween->SelectEaseFunction();
    const Support::BoundCurve& ease = g_Tween->easeFunction;
    const std::vector<float>& fractions = Fractions();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
            sum += ease(1.0f, 3.0f, fractions[i & (kFractions - 1)]);
        benchmark::DoNotOptimize(sum);
    }
}

template <Support::CurveFunction Curve>
void BM_EaseDirect(benchmark::State& state)
{
    const std::vector<float>& fractions = Fractions();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
            sum += Curve(1.0f, 3.0f, fractions[i & (kFractions - 1)]);
        benchmark::DoNotOptimize(sum);
    }
}

#define TAVIX_EASE_BENCH(name, number)                                                                         \
    BENCHMARK(BM_EaseBound)->Name("BM_EaseBound/" #name)->Arg(number)->Unit(benchmark::kMillisecond);          \
    BENCHMARK_TEMPLATE(BM_EaseDirect, &Support::EaseCurves::name)->Name("BM_EaseDirect/" #name)->Unit(benchmark::kMillisecond);
TAVIX_EASE_CURVES(TAVIX_EASE_BENCH)
#undef TAVIX_EASE_BENCH

Vector3 PathInput(int i)
{
    return Vector3(std::sin(i * 0.37f) * 10.0f, std::cos(i * 0.21f) * 5.0f, static_cast<float>(i));
}

Support::Vector3Array* g_Path = nullptr;

void BM_MeasurePath(benchmark::State& state)
{
    StartRuntime();
    if (g_Path == nullptr)
    {
        g_Path = Support::Vector3Array::New(kPathPoints);
        for (int i = 0; i < kPathPoints; ++i)
            g_Path->Data()[i] = PathInput(i);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Tweener::MeasurePath(g_Path));
}
BENCHMARK(BM_MeasurePath)->Unit(benchmark::kMicrosecond);

// The same samples over an array padded once, with no checks.
void BM_MeasurePathPlain(benchmark::State& state)
{
    std::vector<Vector3> padded(kPathPoints + 2);
    for (int i = 0; i < kPathPoints; ++i)
        padded[i + 1] = PathInput(i);
    padded[0] = Vector3::Add(padded[1], Vector3::Subtract(padded[1], padded[2]));
    padded[kPathPoints + 1] = Vector3::Add(padded[kPathPoints], Vector3::Subtract(padded[kPathPoints], padded[kPathPoints - 1]));
    const int sections = kPathPoints - 1;
    const auto sample = [&](float t) {
        const int i = std::min(static_cast<int>(std::floor(t * sections)), sections - 1);
        const float u = t * sections - i;
        const Vector3 a = padded[i], b = padded[i + 1], c = padded[i + 2], d = padded[i + 3];
        const auto axis = [u](float a1, float b1, float c1, float d1) {
            return 0.5f * ((-a1 + 3.0f * b1 - 3.0f * c1 + d1) * (u * u * u) + (2.0f * a1 - 5.0f * b1 + 4.0f * c1 - d1) * (u * u) +
                           (-a1 + c1) * u + 2.0f * b1);
        };
        return Vector3(axis(a.x, b.x, c.x, d.x), axis(a.y, b.y, c.y, d.y), axis(a.z, b.z, c.z, d.z));
    };
    const int samples = kPathPoints * Tweener::kPathSamplesPerPoint;
    for (auto _ : state)
    {
        Vector3 previous = sample(0.0f);
        float length = 0.0f;
        for (int k = 1; k <= samples; ++k)
        {
            const Vector3 current = sample(static_cast<float>(k) / static_cast<float>(samples));
            length += Vector3::Distance(previous, current);
            previous = current;
        }
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_MeasurePathPlain)->Unit(benchmark::kMicrosecond);

// A creator's usual table: floats, texts and a flag under twelve keys, numbers already floats so every
// pass does the same work. The game writes the library's lower-case constants; a caller's own
// mixed-case keys cost a lower-cased copy each.
System::Collections::Hashtable* TwelveEntries(bool mixedCase)
{
    StartRuntime();
    static System::Collections::Hashtable* s_Tables[2] = {nullptr, nullptr}; // static data: scanned
    System::Collections::Hashtable*& table = s_Tables[mixedCase ? 1 : 0];
    if (table == nullptr)
    {
        const char* const lower[kTableEntries] = {"x", "y", "z", "duration", "delay", "easing",
                                                  "repeat", "local", "onfinish", "onfinishhost", "label", "frame"};
        const char* const mixed[kTableEntries] = {"X", "y", "Z", "Duration", "delay", "Easing",
                                                  "repeat", "local", "onFinish", "onFinishHost", "label", "frame"};
        table = VortanNew<System::Collections::Hashtable>(kTableEntries);
        for (int i = 0; i < kTableEntries; ++i)
        {
            System::Object* value = i < 5 ? VortanBoxValue(static_cast<float>(i)) : static_cast<System::Object*>(System::String::New("text"));
            table->Add(System::String::New(mixedCase ? mixed[i] : lower[i]), value);
        }
    }
    return table;
}

void BM_NormaliseArguments(benchmark::State& state)
{
    System::Collections::Hashtable* table = TwelveEntries(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(Tweener::NormaliseArguments(table));
}
BENCHMARK(BM_NormaliseArguments)->ArgName("mixedCase")->Arg(0)->Arg(1);

void BM_HashtableClone(benchmark::State& state)
{
    System::Collections::Hashtable* table = TwelveEntries(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(table->Clone());
}
BENCHMARK(BM_HashtableClone);
} // namespace

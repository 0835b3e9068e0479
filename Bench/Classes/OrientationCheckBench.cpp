#include <benchmark/benchmark.h>

#include "Bench/Classes/DisplayBenchSupport.h"
#include "Classes/TavixAppController.h"

// The start of a repaint where nothing changed: the orientation request check (the same fixed
// orientation as shown) and the surface check (the wanted size, samples, sRGB and depth as built),
// against an empty repaint hook. The goal is a plain floor: under a microsecond.
namespace
{
using display_bench::DisplayScope;

void EmptyRepaintHook(void* user)
{
    benchmark::DoNotOptimize(user);
}

void BM_RepaintChecksWhenNothingChanged(benchmark::State& state)
{
    DisplayScope scope(0, -1, -1);
    if (scope.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    scope.shell.graphicsInitialized = true;
    scope.view->WillRotateToOrientation(kPortrait, kScreenOrientationUnknown);
    scope.view->RecreateGLESSurface();
    GetScreenManager().RequestOrientation(kPortrait);
    TavixAppController controller{PlayerOptions{}};
    controller.UpdateAppOrientation(kPortrait);
    controller.TransitionToViewController(controller.CreateRootViewControllerForOrientation(kPortrait));
    for (auto _ : state)
    {
        controller.CheckOrientationRequest();
        scope.view->RecreateGLESSurfaceIfNeeded();
    }
    if (scope.view->NeedsRecreate())
        state.SkipWithError("the surface was rebuilt");
}
BENCHMARK(BM_RepaintChecksWhenNothingChanged)->Unit(benchmark::kNanosecond);

void BM_EmptyRepaintHook(benchmark::State& state)
{
    void (*volatile hook)(void*) = &EmptyRepaintHook;
    int user = 0;
    for (auto _ : state)
        hook(&user);
}
BENCHMARK(BM_EmptyRepaintHook)->Unit(benchmark::kNanosecond);
} // namespace

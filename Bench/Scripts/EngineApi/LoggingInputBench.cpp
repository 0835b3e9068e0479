// Script logging and touch reads against the engine doing the same directly: Debug.Log of a short
// string through the script logger and handler into the engine's log (console muted, no stack trace)
// against formatting the line with the engine's Format and logging it; Input.GetTouch against reading
// the touch pool.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchPool.h"
#include "Runtime/Vortan/InternalCalls/DebugBindings.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"

namespace
{
constexpr int kLogMode = 0x400 | kScriptLogModeFlag; // a script log entry's flags

// The log with nothing behind it: console output off and no stack traces for plain entries.
class NullLogSink
{
public:
    NullLogSink() : m_Stream(SetConsoleOutputStream(nullptr)), m_Mode(GetStackTraceMode(kLogTypeLog))
    {
        SetStackTraceMode(kLogTypeLog, kStackTraceNone);
    }
    ~NullLogSink()
    {
        SetStackTraceMode(kLogTypeLog, m_Mode);
        SetConsoleOutputStream(m_Stream);
    }

private:
    FILE* m_Stream;
    int m_Mode;
};

void BM_DebugLogScript(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime();
    System::String* message = System::String::New("player moved");
    NullLogSink sink;
    for (auto _ : state)
        TavixEngine::Debug::Log(message);
}
BENCHMARK(BM_DebugLogScript);

void BM_DebugLogEngine(benchmark::State& state)
{
    NullLogSink sink;
    const char* message = "player moved";
    for (auto _ : state)
    {
        const core::string text = Format("%s", message);
        LogMessage(text.c_str(), 0, "DebugBindings.gen", 51, kLogMode, 0, 0, 0);
    }
}
BENCHMARK(BM_DebugLogEngine);

// One finger resting on a 750 x 1334 screen.
void PublishOneTouch()
{
    static const bool s_Ready = [] {
        if (GetScreenManagerPtr() == nullptr)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(750, 1334);
        ShellView* view = ShellView::Create(0.0, 0.0, 375.0, 667.0);
        SetTouchMainView(view);
        StartInputProcessing();
        ShellTouch* touch = ShellTouch::Create(view);
        touch->PlaceAt(100.0, 200.0);
        touch->phase = kShellTouchBegan;
        touch->timestamp = 1.0;
        ShellTouch* live[] = {touch};
        PlayerSendTouchesMoved(live, 1, ShellTouchEvent{live, 1});
        UpdateTouchesForFrame();
        return true;
    }();
    (void)s_Ready;
}

void BM_GetTouchScript(benchmark::State& state)
{
    BehaviourBench::StartBenchScriptRuntime();
    PublishOneTouch();
    for (auto _ : state)
        benchmark::DoNotOptimize(TavixEngine::Input::GetTouch(0));
}
BENCHMARK(BM_GetTouchScript);

void BM_GetTouchPool(benchmark::State& state)
{
    PublishOneTouch();
    for (auto _ : state)
    {
        ::Touch touch{};
        benchmark::DoNotOptimize(GetFrameTouch(0, touch));
        benchmark::DoNotOptimize(touch);
    }
}
BENCHMARK(BM_GetTouchPool);
} // namespace

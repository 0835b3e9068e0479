#pragma once

#include <benchmark/benchmark.h>

#include <memory>

#include "Bench/Common/BenchHeadlessPlayer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Renderers/MeshRenderer.h"

// The headless player on the built data folder with a chosen rendering API and threading, started and
// played until the first level draws its meshes: one frame of it per call, ending with the device's
// finish. For rows that compare the back-ends on the same level frame, each in a process of its own.
// Both render at the shipped quality level, with its 2x anti-aliasing (4 samples on
// Metal, where lavapipe has no 2-sample textures).
class BenchLevelFrame
{
public:
    // Frames the title and the fade-in take at most before the level shows a renderer.
    static constexpr int kWarmUpFrames = 30;
    static constexpr int kMaxFramesUntilDrawn = 600;

    BenchLevelFrame(int renderingAPI, GfxThreadingOption threading)
    {
        SetGfxThreadingOption(threading);
        m_Controller = LaunchHeadlessBenchPlayer({}, renderingAPI);
        StandardOutputToError quiet;
        m_Controller->StartTavix();
        for (int frame = 0; frame < kWarmUpFrames; ++frame)
            Frame();
        for (int frame = 0; frame < kMaxFramesUntilDrawn && !Drawn(); ++frame)
            Frame();
        m_Ready = IsGfxDevicePresent() && Drawn();
    }
    ~BenchLevelFrame() { TerminateHeadlessBenchPlayer(*m_Controller); }
    BenchLevelFrame(const BenchLevelFrame&) = delete;
    BenchLevelFrame& operator=(const BenchLevelFrame&) = delete;

    bool Begin(benchmark::State& state) const
    {
        if (!m_Ready)
            state.SkipWithError("the player did not reach the level (no device, data folder or renderer)");
        return m_Ready;
    }
    void Frame()
    {
        m_Controller->Repaint();
        PlayerFinishRendering();
    }

private:
    static bool Drawn()
    {
        dynamic_array<Object*> renderers;
        Object::FindObjectsOfType(TypeOf<MeshRenderer>(), renderers, true);
        return !renderers.empty();
    }

    std::unique_ptr<TavixAppController> m_Controller;
    bool m_Ready = false;
};

#pragma once

// The script runtime of the UI benchmarks: the engine image, the UI framework's and the benchmark's own.
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/UI/UiImage.h"

namespace UiBench
{
// The first call in a process names the images; a later one (another UI benchmark's) finds them loaded.
inline void StartUiBenchRuntime(const char* benchImage)
{
    BehaviourBench::StartBenchScriptRuntime();
    TavixEngine::UI::LinkUiFramework();
    if (GetVortanManager() == nullptr)
    {
        VortanManager* manager = NewObject<VortanManager>();
        manager->GetAssemblyNames() = {"TavixEngine.dll", TavixEngine::UI::kUiImage, benchImage};
        manager->OnAfterLoad(0);
    }
}
} // namespace UiBench

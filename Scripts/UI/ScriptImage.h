#pragma once

// The UI framework's script image, "TavixEngine.UI.dll": the event system, its records and receivers,
// the input modules, the drawables, layout and controls, on the engine scripting API. Every class
// registers itself in its own source; the build links the image whole (Scripts/README.md).
namespace TavixEngine::UI
{
constexpr const char* kImage = "TavixEngine.UI.dll";
} // namespace TavixEngine::UI

#pragma once

// The UI framework's image, "TavixEngine.UI.dll": the event system, its records and receivers, the input
// modules and (later) the drawables, layout and controls, all on the engine scripting API.
namespace TavixEngine::UI
{
constexpr const char* kUiImage = "TavixEngine.UI.dll";

// Keeps every unit of the image in the link; the player and the content builder call it beside the
// engine API's own link list.
void LinkUiFramework();
} // namespace TavixEngine::UI

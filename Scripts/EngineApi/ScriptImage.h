#pragma once

// The engine scripting API's script image, "TavixEngine.dll": the classes the engine looks up by name
// and the API scripts call. Every class registers itself in its own source; the build links the image
// whole (Scripts/README.md), so a class written is a class at run time.
namespace TavixEngine
{
constexpr const char* kImage = "TavixEngine.dll";
} // namespace TavixEngine

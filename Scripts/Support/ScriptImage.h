#pragma once

// The support scripts' script image, "TavixSupport.dll": the tween library, the image effects and the
// other helpers the game leans on. Every class registers itself in its own source; the build links the
// image whole (Scripts/README.md).
namespace Support
{
constexpr const char* kImage = "TavixSupport.dll";
constexpr const char* kNamespace = "Support";
} // namespace Support

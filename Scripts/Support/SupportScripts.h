#pragma once

// The support scripts' image: the tween library (Tween/), the image effects (ImageEffects/) and, as later work adds them, the other
// helpers the game leans on. Every class of the image is named in LinkSupportScripts (SupportScripts.cpp).
namespace Support
{
constexpr const char* kImageName = "TavixSupport.dll";
constexpr const char* kNamespace = "Support";

// The shared error opening of the support scripts; the stored lists' empty-list text begins with it too.
inline constexpr char kEmptyListText[] = "Error: ";

// Keeps every class of the image in the link; the player, the content builder and the suites that
// run support scripts call it before the script runtime starts.
void LinkSupportScripts();
} // namespace Support

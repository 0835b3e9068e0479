#pragma once

#include <string>

struct GraphicsCaps;

// Why the project cannot run on this GPU, or "" when it can. renderer is the device's renderer kind
// (GfxDeviceRenderer), colorSpace the active colour space (1 linear).
std::string GetGraphicsRequirementsError(const GraphicsCaps& caps, int renderer, int colorSpace);
// The same for the current device and colour space.
std::string GetGraphicsRequirementsError(const GraphicsCaps& caps);

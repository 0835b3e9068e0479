#pragma once

enum
{
    kNoColorSpace = -1,
    kGammaColorSpace = 0,
    kLinearColorSpace = 1,
};

// The project's colour space from the player settings (kGammaColorSpace or kLinearColorSpace), or
// kNoColorSpace before the settings are loaded. Colour code converts colours to linear space when
// this answers kLinearColorSpace. Reads the settings without locking.
int GetActiveColorSpace();

// Where the colour space comes from: the player settings install their reader when their class is
// initialized (this layer cannot include them). Null answers kNoColorSpace.
using ActiveColorSpaceSource = int (*)();
void SetActiveColorSpaceSource(ActiveColorSpaceSource source);

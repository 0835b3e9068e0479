#pragma once

// The rendering sizes of the shell's screens as the player and the cameras read them. Main thread.
struct ExternalScreenSize
{
    int width = 0;
    int height = 0;
};
// The rendering size of screen index, refreshed on every call; null above 7, beyond the platform's
// screens or for a screen the platform does not have.
const ExternalScreenSize* GetExternalScreenSize(int screenIndex);

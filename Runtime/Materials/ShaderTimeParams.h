#pragma once

class GfxDevice;

// The clocks the built-in time vectors derive from.
struct ShaderTimeInputs
{
    double currentTime = 0.0;     // the time manager's current time
    double levelLoadOffset = 0.0; // minus the frame time when the last scene load completed
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
};

// Writes "_Time", "_SinTime", "_CosTime", "_PiTime" and "tavix_DeltaTime" into the device's built-in
// vectors. A negative t means game time (current time plus the level-load offset). The deltas are
// clamped to [0.005, 0.2].
void SetShaderTimeParams(GfxDevice& device, float t, const ShaderTimeInputs& inputs);
// The same on the current device with the time manager's clocks; nothing without a device. Main thread.
void SetShaderTimeParams(float t);

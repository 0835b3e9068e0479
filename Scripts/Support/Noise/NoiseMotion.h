#pragma once

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/Vector3.h"

namespace Support
{
class FractalNoise;

// Engine time turned into smooth pseudo-random motion through one shared hybrid multifractal. The
// noise is created on first use with its own lattice, so the motion differs from run to run.
class NoiseMotion : public System::Object
{
    VORTAN_CLASS(NoiseMotion, System::Object)

public:
    static FractalNoise* GetSharedNoise();
    // Three parallel lines through the one noise, so the components are decorrelated.
    static TavixEngine::Vector3 NoiseVector(float speed);
    // A hundred times slower than NoiseVector, on its own line with a higher offset.
    static float NoiseScalar(float speed);

    static FractalNoise* sharedNoise;
};
} // namespace Support

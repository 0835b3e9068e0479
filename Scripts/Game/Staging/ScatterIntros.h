#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// A level's opening: every piece starts far out from the origin and flies home while sounds play;
// the character's taps stay off until the sequence is over and the prepared object is shown. The
// long form also pushes two framing objects out along z and brings them back.
namespace Game
{
class ScatterIntroLong : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ScatterIntroLong, TavixEngine::VortanBehaviour)

public:
    static constexpr float kPieceStartFactor = 3.0f;
    static constexpr float kFrameDepthFactor = 12.0f;
    static constexpr float kFrameReturnSeconds = 1.5f;
    // The framing flight comes back this long before the pieces land.
    static constexpr int32_t kFrameLeadSeconds = 2;
    static constexpr int32_t kStepSeconds = 1;

    VortanCoroutine PlayIntro();

    int32_t flyDuration = 5;
    TavixEngine::GameObject* revealObject = nullptr;
    TavixEngine::GameObject* frameObjectA = nullptr;
    TavixEngine::GameObject* frameObjectB = nullptr;
    TavixEngine::AudioSource* endSound = nullptr;
};

class ScatterIntroShort : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ScatterIntroShort, TavixEngine::VortanBehaviour)

public:
    static constexpr float kPieceStartFactor = 9.0f;
    // The start sound comes this long after the flights start.
    static constexpr int32_t kStartSoundDelaySeconds = 1;

    VortanCoroutine PlayIntro();

    int32_t flyDuration = 5;
    TavixEngine::GameObject* revealObject = nullptr;
    TavixEngine::AudioSource* endSound = nullptr;
};
} // namespace Game

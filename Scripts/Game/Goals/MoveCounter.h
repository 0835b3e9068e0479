#pragma once

#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace TavixEngine::UI
{
class Text;
}

// A level's move display: counts the hub's move-made messages, shows the count against the level's
// par and switches a star off past par and another past par + 2.
namespace Game
{
class MoveCounter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MoveCounter, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kDefaultLevels = 32;
    static constexpr int32_t kSecondStarMargin = 2;

    MoveCounter();
    void Initialise();
    void OnMoveMade();
    // Prefix, count, separator, par.
    System::String* LabelText(const char* prefix) const;

    TavixEngine::UI::Text* label = nullptr;
    System::ArrayOf<int32_t>* parTable = nullptr;
    TavixEngine::GameObject* firstStar = nullptr;
    TavixEngine::GameObject* secondStar = nullptr;
    int32_t par = 0;
    int32_t moveCount = 0;
    // (scene) Set where no life before a checkpoint's reload can reach the goal: the record counts
    // the moves after the reload only, so until the scene opens resumed at a saved checkpoint the
    // counter counts none and the stars stay.
    bool countsFromCheckpoint = false;
    bool counting = true;
};
} // namespace Game

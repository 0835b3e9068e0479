/*
 * Keeps a level's move count, its label and its two stars in step with the move-made messages. The
 * constructor supplies a default par table, Initialise registers with the message hub and picks
 * the par by scene index, and each message then reaches OnMoveMade, which updates the label before
 * it tests the stars. Nothing here switches a star back on.
 */
#include "Scripts/Game/Goals/MoveCounter.h"

#include <string>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/UI/Core/Text.h"

using Game::MoveCounter;
using namespace TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The par of levels 0 to 31 when the scene stores no table of its own.
constexpr int32_t kDefaultPars[MoveCounter::kDefaultLevels] = {3, 4, 4, 5, 5, 6, 6, 7, 4, 5, 5, 6, 6, 7, 7, 8,
                                                               5, 6, 6, 7, 7, 8, 8, 9, 6, 7, 7, 8, 8, 9, 9, 10};
} // namespace

// The hub reaches OnMoveMade under the move-made message's name.
VORTAN_CLASS_BEGIN(Game::MoveCounter, Game::kImage, Game::kNamespace, "MoveCounter", kVortanTypeAttrPublic)
    VORTAN_FIELD(label, kVortanFieldAttrPublic);
    VORTAN_FIELD(parTable, kVortanFieldAttrPublic);
    VORTAN_FIELD(firstStar, kVortanFieldAttrPublic);
    VORTAN_FIELD(secondStar, kVortanFieldAttrPublic);
    VORTAN_FIELD(par, kVortanFieldAttrPublic);
    VORTAN_FIELD(moveCount, kVortanFieldAttrPublic);
    VORTAN_FIELD(countsFromCheckpoint, kVortanFieldAttrPublic);
    VORTAN_FIELD(counting, kVortanFieldAttrPrivate);
    VORTAN_METHOD_NAMED(Initialise, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(OnMoveMade, Game::Texts::kMoveMadeMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

MoveCounter::MoveCounter()
{
    // Filled in the constructor so that a table is already there when Initialise indexes it.
    parTable = System::ArrayOf<int32_t>::New(kDefaultLevels);
    for (int32_t i = 0; i < kDefaultLevels; ++i)
        (*parTable)[i] = kDefaultPars[i];
}

System::String* MoveCounter::LabelText(const char* prefix) const
{
    const std::string text = prefix + std::to_string(moveCount) + Texts::kMoveLabelSeparator + std::to_string(par);
    return System::String::New(text.c_str());
}

void MoveCounter::Initialise()
{
    label = CastToTypeArgument<UI::Text>(GetComponentByType(TypeArgument<UI::Text>()));
    MessageHub::GetInstance()->AddObserver(this, Texts::Managed(Texts::kMoveMadeMessage));
    // The first level scene maps to entry 0, which is 3 in the default table. A scene before it,
    // or one past the table's end, has no valid entry. par must be set before the label, because
    // LabelText reads it.
    par = (*Checked(parTable))[Application::GetActiveSceneIndex() - LoadingScreen::kFirstLevelScene];
    Checked(label)->SetContent(LabelText(Texts::kMoveLabelStartPrefix));
    // Decided once, at start. The saved checkpoint is looked up only when countsFromCheckpoint is
    // set.
    counting = !countsFromCheckpoint || PlayerPrefs::GetIntOrZero(Texts::Managed(Texts::kCheckpointKey)) > 0;
}

void MoveCounter::OnMoveMade()
{
    if (!counting)
        return;
    ++moveCount;
    Checked(label)->SetContent(LabelText(Texts::kMoveLabelPrefix));
    // Reaching par exactly keeps both stars. With a par of 3, the first goes off at move 4 and the
    // second at move 6, since 3 + 2 is not below 5.
    if (par < moveCount)
        Checked(firstStar)->SetActive(false);
    if (par + kSecondStarMargin < moveCount)
        Checked(secondStar)->SetActive(false);
}

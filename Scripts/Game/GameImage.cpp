/*
 * Pins the game's script classes into the program by calling StaticClass on one class per unit and
 * keeping the results in a table that nothing reads back. The include list supplies the
 * declarations of those classes, so a new unit needs its header here and an entry in the table. A
 * unit is named once however many classes it registers: GoalBackgroundFades.cpp registers
 * GoalBackgroundFade, GoalCelebration and GoalDismiss, and the entry for the first stands for all
 * three. The registration itself sits in the units, in their VORTAN_CLASS_BEGIN blocks, not in
 * this function.
 */
#include "Scripts/Game/GameImage.h"

#include "Scripts/Game/Achievements.h"
#include "Scripts/Game/AnimationClipTiming.h"
#include "Scripts/Game/ChapterMenu.h"
#include "Scripts/Game/Decorations.h"
#include "Scripts/Game/DragRotatorA.h"
#include "Scripts/Game/DragRotatorB.h"
#include "Scripts/Game/DropTriggers.h"
#include "Scripts/Game/FeedbackEffects.h"
#include "Scripts/Game/FinaleGoal.h"
#include "Scripts/Game/FinishLevelButton.h"
#include "Scripts/Game/GoalBackgroundFades.h"
#include "Scripts/Game/GradientBackground.h"
#include "Scripts/Game/IdleMotions.h"
#include "Scripts/Game/IntroRevealSequence.h"
#include "Scripts/Game/KeyRotator.h"
#include "Scripts/Game/LevelExits.h"
#include "Scripts/Game/LevelGoals.h"
#include "Scripts/Game/LevelMechanisms.h"
#include "Scripts/Game/LevelProgress.h"
#include "Scripts/Game/LevelSelectMenu.h"
#include "Scripts/Game/LevelSignals.h"
#include "Scripts/Game/LoadingScreen.h"
#include "Scripts/Game/MenuControls.h"
#include "Scripts/Game/MenuToggleButton.h"
#include "Scripts/Game/MessageHub.h"
#include "Scripts/Game/MoveCounter.h"
#include "Scripts/Game/NoiseMeshDeformer.h"
#include "Scripts/Game/PieceGroups.h"
#include "Scripts/Game/PivotRotator.h"
#include "Scripts/Game/PointerSoundController.h"
#include "Scripts/Game/ReloadTriggers.h"
#include "Scripts/Game/ReparentSequence.h"
#include "Scripts/Game/ScatterIntros.h"
#include "Scripts/Game/SceneColourSetup.h"
#include "Scripts/Game/SceneFlow.h"
#include "Scripts/Game/SceneNavigation.h"
#include "Scripts/Game/SceneryMarkers.h"
#include "Scripts/Game/SceneryMotion.h"
#include "Scripts/Game/SmallLevelComponents.h"
#include "Scripts/Game/SoundToggleIcon.h"
#include "Scripts/Game/TaggedParentSwapper.h"
#include "Scripts/Game/TapRaycastController.h"
#include "Scripts/Game/TapScaler.h"
#include "Scripts/Game/TapToMoveCounter.h"
#include "Scripts/Game/TapToMoveGoal.h"
#include "Scripts/Game/TapToMoveMarkers.h"
#include "Scripts/Game/TargetCounter.h"
#include "Scripts/Game/TextureScroller.h"
#include "Scripts/Game/TileRaiseTrigger.h"
#include "Scripts/Game/TriggerOccupancyTracker.h"
#include "Scripts/Game/TriggerPopup.h"
#include "Scripts/Game/TriggerRelays.h"
#include "Scripts/Game/MessageForwarders.h"

// The table is a function-local static, so its initialiser runs on the first call and later calls
// add nothing. Its elements are volatile pointers: a store into a volatile object is a side effect
// the compiler must keep, so the references to the units survive optimisation although no code
// uses the values. Without volatile an optimising build could drop the unused table. MoveCounter
// and LevelGoal each appear twice, plain and under TapToMove, because they are different classes
// in different units and one entry does not cover the other. The cast to void only quiets the
// unused-variable warning.
void Game::LinkGame()
{
    // One reference per registering unit of the image, so that the linker keeps every class.
    static const VortanClass* volatile s_Units[] = {
        LoadingScreen::StaticClass(),
        AchievementReporter::StaticClass(),
        MenuToggleButton::StaticClass(),
        CheckpointRestorer::StaticClass(),
        MessageHub::StaticClass(),
        SlideAwayOnce::StaticClass(),
        PointerSoundController::StaticClass(),
        ReparentSequence::StaticClass(),
        TaggedParentSwapper::StaticClass(),
        TapRaycastController::StaticClass(),
        TapToMove::MoveCounter::StaticClass(),
        TapToMove::LevelGoal::StaticClass(),
        TileHeightMarker::StaticClass(),
        TextureScroller::StaticClass(),
        TileRaiseTrigger::StaticClass(),
        TriggerPopup::StaticClass(),
        TapToContinue::StaticClass(),
        IntroRevealSequence::StaticClass(),
        TriggerOccupancyTracker::StaticClass(),
        TapToMove::Spinner::StaticClass(),
        SceneryRoot::StaticClass(),
        DragRotatorA::StaticClass(),
        DragRotatorB::StaticClass(),
        DelayedIdleBob::StaticClass(),
        ParentCache::StaticClass(),
        SoundToggleIcon::StaticClass(),
        TapBurstAdvance::StaticClass(),
        TargetCounter::StaticClass(),
        TrailWanderer::StaticClass(),
        DropTrigger::StaticClass(),
        SignalReceiver::StaticClass(),
        ContactRelay::StaticClass(),
        DockOrReloadTrigger::StaticClass(),
        NamedContactDestroyer::StaticClass(),
        SinkOnContact::StaticClass(),
        PivotRotator::StaticClass(),
        KeyRotator::StaticClass(),
        LevelGoal::StaticClass(),
        FinaleGoal::StaticClass(),
        CameraSetup::StaticClass(),
        GoalBackgroundFade::StaticClass(),
        FinishLevelButton::StaticClass(),
        MoveCounter::StaticClass(),
        AnimationWindowPlayer::StaticClass(),
        ScatterIntroLong::StaticClass(),
        SceneColourSetup::StaticClass(),
        NoiseMeshDeformer::StaticClass(),
        TapScaler::StaticClass(),
        LevelSelectMenu::StaticClass(),
        ChapterMenu::StaticClass(),
        StartupLoader::StaticClass(),
        TitleMenu::StaticClass(),
        ContactMessageSender::StaticClass(),
    };
    (void)s_Units;
}

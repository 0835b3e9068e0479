#include "Scripts/Game/GameImage.h"

#include "Scripts/Game/DragRotatorA.h"
#include "Scripts/Game/DragRotatorB.h"
#include "Scripts/Game/IdleMotions.h"
#include "Scripts/Game/MessageHub.h"
#include "Scripts/Game/PieceGroups.h"
#include "Scripts/Game/PointerSoundController.h"
#include "Scripts/Game/SoundToggleIcon.h"
#include "Scripts/Game/TaggedParentSwapper.h"
#include "Scripts/Game/TapRaycastController.h"
#include "Scripts/Game/TapToMoveCounter.h"
#include "Scripts/Game/TapToMoveGoal.h"
#include "Scripts/Game/TapToMoveMarkers.h"

void Game::LinkGame()
{
    // One reference per registering unit of the image, so that the linker keeps every class.
    static const VortanClass* volatile s_Units[] = {
        MessageHub::StaticClass(),
        PointerSoundController::StaticClass(),
        TaggedParentSwapper::StaticClass(),
        TapRaycastController::StaticClass(),
        TapToMove::MoveCounter::StaticClass(),
        TapToMove::LevelGoal::StaticClass(),
        TileHeightMarker::StaticClass(),
        DragRotatorA::StaticClass(),
        DragRotatorB::StaticClass(),
        DelayedIdleBob::StaticClass(),
        ParentCache::StaticClass(),
        SoundToggleIcon::StaticClass(),
    };
    (void)s_Units;
}

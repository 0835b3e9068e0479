#include "Scripts/Game/GameImage.h"

#include "Scripts/Game/MessageHub.h"

void Game::LinkGame()
{
    // One reference per registering unit of the image, so that the linker keeps every class.
    static const VortanClass* volatile s_Units[] = {
        MessageHub::StaticClass(),
    };
    (void)s_Units;
}

#include "Runtime/Animation/DirectorPlayer.h"

TAVIX_IMPLEMENT_OBJECT(DirectorPlayer, 320, .isAbstract = true)

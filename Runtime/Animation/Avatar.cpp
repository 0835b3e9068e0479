#include "Runtime/Animation/Avatar.h"

TAVIX_IMPLEMENT_OBJECT(Avatar, 90)

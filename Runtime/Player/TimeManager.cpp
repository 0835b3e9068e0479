#include "Runtime/Player/TimeManager.h"

TAVIX_IMPLEMENT_OBJECT(TimeManager, 5)

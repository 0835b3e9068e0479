#include "Runtime/Objects/DelayedCallManager.h"

TAVIX_IMPLEMENT_OBJECT(DelayedCallManager, 98)

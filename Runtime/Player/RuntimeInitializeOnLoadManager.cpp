#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

TAVIX_IMPLEMENT_OBJECT(RuntimeInitializeOnLoadManager, 300)

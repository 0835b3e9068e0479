#include "Runtime/Vortan/TextAsset.h"

TAVIX_IMPLEMENT_OBJECT(TextAsset, 49)

#include "Runtime/Materials/ScriptMapper.h"

TAVIX_IMPLEMENT_OBJECT(ScriptMapper, 94)

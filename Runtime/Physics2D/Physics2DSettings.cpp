#include "Runtime/Physics2D/Physics2DSettings.h"

TAVIX_IMPLEMENT_OBJECT(Physics2DSettings, 19)

#include "Runtime/Materials/Shader.h"

TAVIX_IMPLEMENT_OBJECT(Shader, 48)

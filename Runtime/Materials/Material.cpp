#include "Runtime/Materials/Material.h"

TAVIX_IMPLEMENT_OBJECT(Material, 21)

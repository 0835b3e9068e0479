#include "Runtime/Meshes/MeshFilter.h"

TAVIX_IMPLEMENT_OBJECT(MeshFilter, 33)

#include "Runtime/Meshes/Mesh.h"

TAVIX_IMPLEMENT_OBJECT(Mesh, 43)

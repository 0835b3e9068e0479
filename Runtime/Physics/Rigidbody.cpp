#include "Runtime/Physics/Rigidbody.h"

TAVIX_IMPLEMENT_OBJECT(Rigidbody, 54)

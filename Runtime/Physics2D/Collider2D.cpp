#include "Runtime/Physics2D/Collider2D.h"

TAVIX_IMPLEMENT_OBJECT(Collider2D, 53, .isAbstract = true)

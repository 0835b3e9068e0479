/*
 * Implements the type as abstract, since it serves only as a base.
 */
#include "Runtime/Objects/EditorExtension.h"

TAVIX_IMPLEMENT_OBJECT(EditorExtension, 18, .isAbstract = true)

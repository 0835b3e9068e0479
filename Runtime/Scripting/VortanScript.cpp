/*
 * Registers the VortanScript class with the object system under ClassID 115.
 */
#include "Runtime/Scripting/VortanScript.h"

TAVIX_IMPLEMENT_OBJECT(VortanScript, 115)

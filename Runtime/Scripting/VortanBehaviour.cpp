/*
 * Registers the VortanBehaviour class with the object system under ClassID 114.
 */
#include "Runtime/Scripting/VortanBehaviour.h"

TAVIX_IMPLEMENT_OBJECT(VortanBehaviour, 114)

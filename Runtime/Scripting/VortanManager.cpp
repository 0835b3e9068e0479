/*
 * Registers the VortanManager class with the object system under ClassID 116.
 */
#include "Runtime/Scripting/VortanManager.h"

TAVIX_IMPLEMENT_OBJECT(VortanManager, 116)

/*
 * Registers the BuildSettings class with the object system under ClassID 141.
 */
#include "Runtime/Player/BuildSettings.h"

TAVIX_IMPLEMENT_OBJECT(BuildSettings, 141)

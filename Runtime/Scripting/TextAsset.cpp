/*
 * Registers the TextAsset class with the object system under ClassID 49.
 */
#include "Runtime/Scripting/TextAsset.h"

TAVIX_IMPLEMENT_OBJECT(TextAsset, 49)

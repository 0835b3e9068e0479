/*
 * Registers PreloadData with the object system under class id 150.
 */
#include "Runtime/Serialization/PreloadData.h"

TAVIX_IMPLEMENT_OBJECT(PreloadData, 150)

/*
 * Registers InputManager with the object system under class ID 13.
 */
#include "Runtime/Player/InputManager.h"

TAVIX_IMPLEMENT_OBJECT(InputManager, 13)

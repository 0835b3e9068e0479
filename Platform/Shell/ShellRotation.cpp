/*
 * Keeps one handler with its user pointer and calls it synchronously on request; a later handler
 * replaces it.
 */
#include "Platform/Shell/ShellRotation.h"

namespace
{
void (*s_Handler)(void* user) = nullptr;
void* s_User = nullptr;
} // namespace

void ShellAttemptRotation()
{
    if (s_Handler != nullptr)
        s_Handler(s_User);
}

void ShellSetAttemptRotationHandler(void (*handler)(void* user), void* user)
{
    s_Handler = handler;
    s_User = user;
}

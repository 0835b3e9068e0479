/*
 * Forwards each device and folder query straight to the shell, with no caching or checks; the two
 * directory answers are wrapped in a core::string, while the others hand on the shell's pointer as
 * it is, null included.
 */
#include "Runtime/Player/PlayerDeviceStrings.h"

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellFolders.h"

const char* PlayerHasLaunchStoryboard()
{
    return ShellLaunchStoryboardName();
}

const char* PlayerDeviceModel()
{
    return ShellDeviceModel();
}

const char* PlayerVendorIdentifier()
{
    return ShellVendorIdentifier();
}

const char* PlayerSystemName()
{
    return ShellSystemName();
}

const char* PlayerSystemVersion()
{
    return ShellSystemVersion();
}

core::string PlayerDocumentsDirectory()
{
    return core::string(ShellDocumentsDirectory());
}

core::string PlayerCachesDirectory()
{
    return core::string(ShellCachesDirectory());
}

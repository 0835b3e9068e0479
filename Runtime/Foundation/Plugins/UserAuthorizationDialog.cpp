/*
 * Holds the single dialog record and hands out a mutable reference to it.
 */
#include "Runtime/Foundation/Plugins/UserAuthorizationDialog.h"

namespace
{
UserAuthorizationDialogRecord g_UserAuthorizationDialogRecord;
}

UserAuthorizationDialogRecord& GetUserAuthorizationDialogRecord()
{
    return g_UserAuthorizationDialogRecord;
}

#pragma once

#include <cstdint>

// The state behind the user-authorization dialog. Nothing in the engine sets active yet, so the
// dialog is never shown. Main thread.
struct UserAuthorizationDialogRecord
{
    int32_t state = 3;
    int32_t active = 0;       // non-zero while a request shows its dialog
    uint64_t reserved = 0;
    int32_t dialogObject = 0; // instance id of the hidden game object carrying the dialog, 0 for none
};

UserAuthorizationDialogRecord& GetUserAuthorizationDialogRecord();

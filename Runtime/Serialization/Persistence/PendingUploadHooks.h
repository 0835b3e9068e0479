#pragma once

class Object;

// The loading loop holds back the integration of an object whose device upload is still streaming,
// and advances the uploads at each step. The upload manager (a higher layer) installs these; null
// while it does not exist.
struct PendingUploadHooks
{
    bool (*isUploadPending)(Object* object);
    void (*updateUploads)();
    // Returns once the object's upload reached the device.
    void (*waitForUpload)(Object* object);
};

void SetPendingUploadHooks(const PendingUploadHooks* hooks);
const PendingUploadHooks* GetPendingUploadHooks();

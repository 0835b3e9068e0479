#pragma once

// What made an object live: the bits of the mode its OnAfterLoad receives. 0 means its serialized
// state was copied over it; a read by the persistent manager passes kAfterLoadFromFile.
enum AfterLoadMode : unsigned
{
    kAfterLoadFromCopy = 0,
    kAfterLoadFromDisk = 1u << 0,          // read from a stored file
    kAfterLoadThreaded = 1u << 1,          // its thread-side step ran on the loading thread
    kAfterLoadFromFile = kAfterLoadFromDisk | kAfterLoadThreaded,
    kAfterLoadCreated = 1u << 2,           // cloned or made at run time
    kAfterLoadActivated = 1u << 3,         // woken by its game object's activation
    kAfterLoadPropertyWrite = 1u << 4,     // a stored value was written as a property
    kAfterLoadSkipTextureUpload = 1u << 5, // a 2D texture skips its after-load upload
};

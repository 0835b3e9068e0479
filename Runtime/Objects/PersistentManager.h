#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

// Where an object lives in a serialized file, relative to the file being transferred: fileID 0 is
// that file, any other value an index into its externals table; pathID is the object's local id in
// the file it names. (0, 0) is no object.
struct FileAndPathID
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

// What the object model asks of the persistence layer (Runtime/Serialization/Persistence). The
// persistence layer implements it and
// installs its instance with SetPersistentManager while it runs; until then GetPersistentManagerPtr
// answers null and the object model treats every positive instance id as unavailable.
class PersistentManager
{
public:
    // Modes of MakeObjectUnpersistent.
    enum UnpersistMode : int
    {
        kForgetObject = 0,
        kObjectDestroyed = 1, // the file also remembers that the object was destroyed
    };

    // Forgets the id's (file, local id) and clears the object's persistent flag; nothing for a live
    // object that is not persistent.
    virtual void MakeObjectUnpersistent(int instanceID, int mode) = 0;
    // The loaded object, else loads it from its file; null on failure. Positive ids only.
    virtual Object* FindOrLoadObject(int instanceID) = 0;
    // As FindOrLoadObject, safe from the loading thread (takes the object-creation lock to look up).
    virtual Object* FindOrLoadObjectThreadSafe(int instanceID) = 0;
    // An object the loading thread created and has not handed over yet; never loads.
    virtual Object* FindLoadedNotIntegrated(int instanceID) = 0;
    // Whether the id names an object stored in an open file that could be loaded.
    virtual bool IsObjectAvailableInFile(int instanceID) = 0;
    // Both relative to the file being transferred: a path id of 0 or an unknown file gives id 0; an
    // id the manager cannot place gives (0, 0).
    virtual void InstanceIDForFileAndPathID(const FileAndPathID& identifier, int& instanceID) = 0;
    virtual void FileAndPathIDForInstanceID(int instanceID, FileAndPathID& identifier) = 0;
    // The instance id of the object at localID in the file at path (a path as the player data names
    // it, "globalgamemanagers"); 0 when the file is not known. The default knows no file.
    virtual int InstanceIDForPathAndLocalID(const char* /*path*/, int64_t /*localID*/) { return 0; }
    // Reads the listed objects (ids of 0 are skipped); they enter the world when integrated. The
    // default has no files to read from.
    virtual void LoadObjects(const int* /*instanceIDs*/, int /*count*/) {}
    // Reads and integrates every object of the file; true when that failed. The default knows no file.
    virtual bool LoadFileCompletely(const char* /*path*/) { return true; }
    // Reads a live object's stored data again over it (transfer and wake-up); false when it is not
    // stored in an open file. The default knows no file.
    virtual bool ReloadFromDisk(Object& /*object*/) { return false; }

protected:
    PersistentManager() = default;
    ~PersistentManager() = default;
};

// Null while no persistence layer runs. Set and cleared on the main thread at start-up and shutdown.
PersistentManager* GetPersistentManagerPtr();
void SetPersistentManager(PersistentManager* manager);

// The instance ids a preload list holds (Runtime/Serialization/Persistence/PreloadData), in its
// order; false, ids untouched, for an object that is no preload list. The list's class installs the
// reader when the first list is made; until then no object is one. Main thread.
using PreloadListReader = bool (*)(const Object& object, dynamic_array<int>& instanceIDs);
void SetPreloadListReader(PreloadListReader reader);
bool CopyPreloadListAssets(const Object& object, dynamic_array<int>& instanceIDs);

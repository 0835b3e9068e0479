#pragma once

#include "Runtime/Objects/PersistentManager.h"

// A persistence layer whose only file holds one object, installed for its lifetime (the previous one
// comes back after it). A test gives ReloadFromDisk its reading.
class OneObjectPersistence : public PersistentManager
{
public:
    explicit OneObjectPersistence(int instanceID) : m_InstanceID(instanceID), m_Previous(GetPersistentManagerPtr()) { SetPersistentManager(this); }
    ~OneObjectPersistence() { SetPersistentManager(m_Previous); }
    OneObjectPersistence(const OneObjectPersistence&) = delete;
    OneObjectPersistence& operator=(const OneObjectPersistence&) = delete;

    void MakeObjectUnpersistent(int, int) override {}
    Object* FindOrLoadObject(int) override { return nullptr; }
    Object* FindOrLoadObjectThreadSafe(int) override { return nullptr; }
    Object* FindLoadedNotIntegrated(int) override { return nullptr; }
    bool IsObjectAvailableInFile(int instanceID) override { return instanceID == m_InstanceID; }
    void InstanceIDForFileAndPathID(const FileAndPathID&, int& instanceID) override { instanceID = 0; }
    void FileAndPathIDForInstanceID(int, FileAndPathID& identifier) override { identifier = FileAndPathID(); }

protected:
    int m_InstanceID;

private:
    PersistentManager* m_Previous;
};

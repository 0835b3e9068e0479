#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Objects/PersistentManager.h"

class Object;

// Writes live objects as a serialized file of the newest format (version 17, little-endian, with
// type trees unless turned off), in the layout SerializedFile reads. References between the written objects are
// stored relative to the file, whether or not a persistent manager runs; references to objects that live
// in other files name those files as externals (found through the installed persistent manager); any
// other reference is stored null.
// Main thread.
class SerializedFileWriter
{
public:
    SerializedFileWriter() = default;
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;

    // localID must be positive and unique in the file; the object must outlive Write.
    void AddObject(Object& object, int64_t localID);
    // A referenced file, kept once per path; answers its file index (1 for the first).
    int AddExternal(const core::string& path);
    void SetEngineVersion(const core::string& version) { m_EngineVersion = version; }
    // Without type trees (as players read them) objects must be read by the classes that wrote them.
    void SetWriteTypeTrees(bool write) { m_WriteTypeTrees = write; }

    // Replaces output with the whole file; false when the objects cannot form a valid file.
    bool Write(dynamic_array<uint8_t>& output);
    bool WriteToFile(const core::string& path);

    // The stored (file id, path id) of a reference from an object being written.
    FileAndPathID LocalReferenceFor(int32_t instanceID);

private:
    struct PendingObject
    {
        Object* object;
        int64_t localID;
    };
    dynamic_array<PendingObject> m_Objects{MemoryLabel::Serialization};
    std::map<int32_t, int64_t> m_LocalIDs;
    std::vector<core::string> m_ExternalPaths;
    core::string m_EngineVersion = kTavixVersionString;
    bool m_WriteTypeTrees = true;
};

#include "Tools/ContentBuilder/ContentDataFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "Runtime/FileSystem/Archive/ArchiveStorageFormat.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Tools/ContentBuilder/ContentObjects.h"

namespace
{
struct SourceObject
{
    int64_t localID = 0;
    const JsonValue* fields = nullptr;
    Object* object = nullptr;
};

struct SourceFile
{
    std::string name;
    std::unique_ptr<JsonTransferReader> reader;
    std::vector<SourceObject> objects;
};

bool ReadText(const std::filesystem::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

// The objects live for one build; the persistent manager only lends them their stored identity.
class ContentBuild
{
public:
    ~ContentBuild()
    {
        for (SourceFile& file : m_Files)
        {
            for (SourceObject& source : file.objects)
            {
                if (source.object != nullptr)
                    DestroyAndFreeObject(source.object);
            }
        }
        if (m_OwnsPersistence)
            DestroyPersistentManager();
    }

    bool Run(const std::string& contentFolder, const std::string& outFolder, bool loose, std::string& error)
    {
        if (GetPathNamePersistentManager() == nullptr)
        {
            CreatePersistentManager();
            m_OwnsPersistence = true;
        }
        return Load(contentFolder + "/Data", error) && CreateObjects(error) && ReadFields(error) && Write(outFolder, loose, error);
    }

private:
    bool Load(const std::string& folder, std::string& error)
    {
        std::vector<std::filesystem::path> paths;
        std::error_code code;
        for (const auto& entry : std::filesystem::directory_iterator(folder, code))
        {
            if (entry.is_regular_file() && entry.path().extension() == ".json")
                paths.push_back(entry.path());
        }
        if (code)
        {
            error = "cannot list " + folder + ": " + code.message();
            return false;
        }
        std::sort(paths.begin(), paths.end());
        for (const std::filesystem::path& path : paths)
        {
            SourceFile file;
            file.name = path.stem().string();
            std::string text;
            if (!ReadText(path, text))
            {
                error = "cannot read " + path.string();
                return false;
            }
            file.reader = std::make_unique<JsonTransferReader>(text.c_str(), 0, MemoryLabel::TempAlloc);
            if (file.reader->HasParseError())
            {
                error = path.string() + ": not JSON: " + file.reader->GetParseError();
                return false;
            }
            const JsonValue* objects = file.reader->GetMember("objects");
            if (objects == nullptr || !objects->IsArray())
            {
                error = path.string() + ": needs an \"objects\" array";
                return false;
            }
            m_Files.push_back(std::move(file));
        }
        return true;
    }

    bool CreateObjects(std::string& error)
    {
        PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
        for (SourceFile& file : m_Files)
        {
            const JsonValue& objects = *file.reader->GetMember("objects");
            for (rapidjson::SizeType i = 0; i < objects.Size(); ++i)
            {
                const JsonValue& entry = objects[i];
                const std::string where = file.name + " object " + std::to_string(i);
                if (!entry.IsObject() || !entry.HasMember("id") || !entry["id"].IsInt64() || !entry.HasMember("class") ||
                    !entry["class"].IsString())
                {
                    error = where + ": needs \"id\" (a number) and \"class\" (a class name)";
                    return false;
                }
                SourceObject source;
                source.localID = entry["id"].GetInt64();
                if (source.localID <= 0)
                {
                    error = where + ": \"id\" must be 1 or more";
                    return false;
                }
                const std::string key = file.name + "#" + std::to_string(source.localID);
                if (m_InstanceIDs.count(key) != 0)
                {
                    error = where + ": id " + std::to_string(source.localID) + " is used twice";
                    return false;
                }
                const TypeRecord* type = GetTypeRegistry().TypeRecordForName(entry["class"].GetString(), false);
                if (type == nullptr || type->isAbstract)
                {
                    error = where + ": no class \"" + entry["class"].GetString() + "\" that the builder can create";
                    return false;
                }
                const int32_t instanceID = persistence.InstanceIDForPathAndLocalID(file.name.c_str(), source.localID);
                source.object = Object::CreateFromTypeRecord(type, instanceID, MemoryLabel::BaseObject, kCreateObjectDefault);
                if (source.object == nullptr)
                {
                    error = where + ": the class could not be created";
                    return false;
                }
                if (entry.HasMember("fields"))
                    source.fields = &entry["fields"];
                m_InstanceIDs[key] = instanceID;
                file.objects.push_back(source);
            }
        }
        return true;
    }

    bool ReadFields(std::string& error)
    {
        for (SourceFile& file : m_Files)
        {
            const std::string& fileName = file.name;
            const ContentReferenceResolver resolve = [this, &fileName](const JsonValue& reference, std::string& why) -> int32_t {
                const JsonValue& id = reference["ref"];
                std::string target = fileName;
                if (reference.HasMember("file"))
                {
                    if (!reference["file"].IsString())
                    {
                        why = "\"file\" must be a file name";
                        return 0;
                    }
                    target = reference["file"].GetString();
                }
                if (!id.IsInt64())
                {
                    why = "\"ref\" must be a local id";
                    return 0;
                }
                const auto found = m_InstanceIDs.find(target + "#" + std::to_string(id.GetInt64()));
                if (found == m_InstanceIDs.end())
                {
                    why = "no object " + std::to_string(id.GetInt64()) + " in " + target;
                    return 0;
                }
                return found->second;
            };
            for (SourceObject& source : file.objects)
            {
                if (source.fields == nullptr)
                    continue;
                std::string why;
                if (!ReadContentFields(*source.object, *source.fields, resolve, why))
                {
                    error = file.name + " object " + std::to_string(source.localID) + ": " + why;
                    return false;
                }
            }
        }
        return true;
    }

    bool Write(const std::string& outFolder, bool loose, std::string& error)
    {
        std::error_code code;
        std::filesystem::create_directories(outFolder, code);
        const std::string archivePath = outFolder + "/" + kContentDataArchiveName;
        std::vector<std::pair<std::string, dynamic_array<uint8_t>>> written;
        for (SourceFile& file : m_Files)
        {
            SerializedFileWriter writer;
            for (SourceObject& source : file.objects)
                writer.AddObject(*source.object, source.localID);
            dynamic_array<uint8_t> bytes(MemoryLabel::Serialization);
            if (!writer.Write(bytes))
            {
                error = "cannot form the serialized file " + file.name;
                return false;
            }
            written.emplace_back(file.name, std::move(bytes));
        }
        // One form only: stale files of the other would shadow or duplicate the fresh ones.
        for (const auto& [name, bytes] : written)
            std::filesystem::remove(outFolder + "/" + name, code);
        std::filesystem::remove(archivePath, code);
        if (loose)
        {
            for (const auto& [name, bytes] : written)
            {
                std::ofstream out(outFolder + "/" + name, std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                if (!out)
                {
                    error = "cannot write " + outFolder + "/" + name;
                    return false;
                }
            }
            return true;
        }
        ArchiveStorageWriter archive;
        bool ok = archive.Open(core::ToCore(archivePath), false) && archive.BeginBlock(false, kCompressionLz4, 5, 128 * 1024);
        uint64_t offset = 0;
        for (const auto& [name, bytes] : written)
        {
            ok = ok && archive.AddData(bytes.data(), bytes.size()) &&
                 archive.AddNode(core::ToCore(name), kArchiveNodeSerializedFile, offset, bytes.size());
            offset += bytes.size();
        }
        ok = ok && archive.Finalize(nullptr);
        if (!ok)
            error = "cannot write " + archivePath;
        return ok;
    }

    std::vector<SourceFile> m_Files;
    std::map<std::string, int32_t> m_InstanceIDs;
    bool m_OwnsPersistence = false;
};
} // namespace

bool BuildContentDataFolder(const std::string& contentFolder, const std::string& outFolder, bool loose, std::string& error)
{
    ContentBuild build;
    return build.Run(contentFolder, outFolder, loose, error);
}

#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"

#include <cstring>

#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/FileQueries.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/ShellFolders.h"
#include "Runtime/Player/AssetBundleUnload.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"

namespace
{
constexpr uint32_t kCrcPieceSize = 32768;
constexpr uint32_t kCacheChunkSize = 0x20000;

const char* DefaultErrorText(int32_t code)
{
    switch (code)
    {
        case 0: return "";
        case 1: return "Cancelled loading AssetBundle '%s'.";
        case 2: return "AssetBundle '%s' has invalid crc!";
        case 3: return "Failed to initialize cache for the AssetBundle '%s'.";
        case 4: return "The '%s' file is not a valid AssetBundle.";
        case 5: return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
        case 6: return "The AssetBundle '%s' can't be loaded because it was not built with the right version or build target.";
        case 7: return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already loaded.";
        case 8: return "Failed to read data for the AssetBundle '%s'.";
        case 9: return "Failed to decompress data for the AssetBundle '%s'.";
        default: return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}

bool BeginsWith(const core::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

Hash128 HashFromWords(const uint32_t words[4])
{
    Hash128 hash;
    std::memcpy(hash.u64, words, sizeof(hash.u64));
    return hash;
}

Hash128 FindClassHash(const BuildSettings* settings, int32_t classID)
{
    if (settings == nullptr)
        return Hash128{};
    for (const RuntimeClassHashEntry& entry : settings->runtimeClassHashes)
        if (entry.type != nullptr && entry.type->classID == classID)
            return entry.hash;
    return Hash128{};
}

Hash128 FindScriptHash(const BuildSettings* settings, const Hash128& key)
{
    if (settings == nullptr)
        return Hash128{};
    for (const ScriptHashEntry& entry : settings->scriptHashes)
        if (entry.key == key)
            return entry.value;
    return Hash128{};
}

core::string WithoutTrailingSlash(core::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
} // namespace

core::string GetBundleDirectory(const core::string& firstNodePath)
{
    if (BeginsWith(firstNodePath, "CustomAssetBundle") || BeginsWith(firstNodePath, "CAB"))
        return firstNodePath + "/";
    if (BeginsWith(firstNodePath, "BuildPlayer"))
        return RemovePathExtension(GetLastPathComponent(firstNodePath)) + "/";
    return core::string();
}

// --- AssetBundleLoadFromAsyncOperation ---

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const core::string& bundleName)
    : PreloadManagerOperation(MemoryLabel::File), m_BundleName(bundleName)
{
    // The download code holds one reference and the operation keeps one for itself until then.
    Retain();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    DestroyReader();
    ReleaseDataLocation();
}

void AssetBundleLoadFromAsyncOperation::DestroyReader()
{
    if (m_Reader != nullptr)
        m_Reader->Release();
    m_Reader = nullptr;
}

void AssetBundleLoadFromAsyncOperation::ReleaseDataLocation()
{
    if (!m_DataLocation.empty())
    {
        if (m_DataLocationCached && !m_DataLocationTemporary)
            GetCachingManager().RemoveInUse(WithoutTrailingSlash(m_DataLocation));
        else
            RemovePath(m_DataLocation);
    }
    m_DataLocation.clear();
    if (m_UsesMemoryFileSystem && GetFileSystem() != nullptr)
        GetFileSystem()->ReleaseMemoryFileSystem();
    m_UsesMemoryFileSystem = false;
}

bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    return GetErrorCode() != 0 || m_MainThreadStepDone.load(std::memory_order_acquire) || PreloadManagerOperation::IsDone();
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    RunMainThreadStep();
}

bool AssetBundleLoadFromAsyncOperation::RunMainThreadStep()
{
    // The frame step of a download and a script waiting for the bundle may both reach here.
    if (m_MainThreadStepDone.load(std::memory_order_acquire))
        return GetBundleInstanceID() != 0;
    const bool loaded = LoadBundle();
    if (!loaded)
        ReportError();
    SetProgress(1.0f);
    m_MainThreadStepDone.store(true, std::memory_order_release);
    return loaded;
}

void AssetBundleLoadFromAsyncOperation::SetError(int32_t code, const char* message)
{
    int32_t expected = 0;
    if (code == 0 || !m_ErrorCode.compare_exchange_strong(expected, code, std::memory_order_seq_cst))
        return;
    Mutex::AutoLock lock(m_MessageLock);
    m_ErrorMessage = message != nullptr ? core::string(message) : Format(DefaultErrorText(code), m_BundleName.c_str());
}

core::string AssetBundleLoadFromAsyncOperation::GetErrorMessage()
{
    Mutex::AutoLock lock(m_MessageLock);
    return m_ErrorMessage;
}

void AssetBundleLoadFromAsyncOperation::ReportError()
{
    const int32_t code = GetErrorCode();
    if (code == 0 || code == kAssetBundleLoadCancelled)
        return;
    Mutex::AutoLock lock(m_MessageLock);
    ErrorString(m_ErrorMessage);
}

AssetBundle* AssetBundleLoadFromAsyncOperation::WaitForAssetBundle()
{
    while (!IsDone())
    {
        if (IsReadyForMainThreadStep())
        {
            RunMainThreadStep();
            break;
        }
        GetPreloadManager().UpdatePreloading();
        if (!IsDone())
            ThreadSleep(0.001);
    }
    return GetAssetBundle();
}

AssetBundle* AssetBundleLoadFromAsyncOperation::GetAssetBundle() const
{
    const int32_t id = GetBundleInstanceID();
    if (id == 0)
        return nullptr;
    LockObjectCreation();
    AssetBundle* bundle = DynamicObjectCast<AssetBundle>(FindRegisteredObject(id));
    UnlockObjectCreation();
    return bundle;
}

int AssetBundleLoadFromAsyncOperation::OpenAndVerify(const core::string& path, uint64_t startOffset)
{
    DestroyReader();
    m_Reader = TAVIX_NEW(ArchiveStorageReader, MemoryLabel::File);
    if (m_Reader->InitializeFromPath(path, startOffset) != 0)
    {
        DestroyReader();
        return -1;
    }
    if (!m_Reader->HasDirectory() || m_Reader->HasStreamedCompressedBlocks())
    {
        DestroyReader();
        return 1;
    }
    if (!VerifyCrc())
    {
        DestroyReader();
        return -1;
    }
    m_Reader->CloseFile();
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::VerifyCrc()
{
    if (m_Reader == nullptr)
        return false;
    if (m_ExpectedCrc == 0)
        return true;
    const uint64_t total = m_Reader->GetAddressSpaceSize();
    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    buffer.resize_uninitialized(kCrcPieceSize);
    uint32_t crc = Crc32Begin();
    uint64_t position = 0;
    while (position < total)
    {
        const uint64_t piece = std::min<uint64_t>(kCrcPieceSize, total - position);
        uint64_t read = 0;
        if (!m_Reader->Read(position, piece, buffer.data(), &read) || read == 0)
            break;
        crc = Crc32Update(crc, buffer.data(), static_cast<size_t>(read));
        position += read;
    }
    crc = Crc32End(crc);
    if (crc == m_ExpectedCrc)
        return true;
    SetError(kAssetBundleLoadInvalidCrc, Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", m_ExpectedCrc,
                                                crc, m_BundleName.c_str())
                                             .c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::UnloadListed(const std::vector<core::string>& paths)
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    for (const core::string& path : paths)
        manager->UnloadStream(path.c_str());
}

bool AssetBundleLoadFromAsyncOperation::LoadBundle()
{
    if (GetErrorCode() != 0)
    {
        DestroyReader();
        return false;
    }
    if (m_Reader == nullptr)
        return false;

    const ArchiveNodeList& nodes = m_Reader->GetNodes();
    const core::string directory = nodes.empty() ? core::string() : GetBundleDirectory(nodes[0].path);
    m_Reader->SetMountPrefix(directory);
    const core::string mountPoint = core::string("archive:/") + directory;
    std::vector<core::string> paths;
    for (const ArchiveNode& node : nodes)
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            paths.push_back(JoinPath(mountPoint, node.path));
    if (paths.empty())
    {
        SetError(kAssetBundleLoadNoSerializedData, nullptr);
        return false;
    }

    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    manager->Lock();
    for (const core::string& path : paths)
    {
        if (manager->IsFileOpen(path.c_str()))
        {
            manager->Unlock();
            SetError(kAssetBundleLoadAlreadyLoaded, nullptr);
            return false;
        }
    }
    AssetBundleFileSystem* bundleFiles = GetAssetBundleFileSystem();
    bundleFiles->AddArchive(m_Reader);
    for (const core::string& path : paths)
    {
        if (!manager->LoadExternalStream(path.c_str(), path, kTransferSerializedFileObject, 0, -1))
        {
            manager->Unlock();
            SetError(kAssetBundleLoadIncompatible, nullptr);
            UnloadListed(paths);
            bundleFiles->RemoveArchive(m_Reader);
            return false;
        }
    }
    if (m_CompatibilityChecks)
    {
        for (const core::string& path : paths)
        {
            core::string message;
            if (!CheckFileCompatibility(path, message))
            {
                manager->Unlock();
                SetError(kAssetBundleLoadIncompatible, message.c_str());
                UnloadListed(paths);
                bundleFiles->RemoveArchive(m_Reader);
                return false;
            }
        }
    }
    manager->Unlock();
    return CreateBundleObject(paths);
}

bool AssetBundleLoadFromAsyncOperation::CheckFileCompatibility(const core::string& path, core::string& message)
{
    SerializedFile* file = GetPathNamePersistentManager()->SerializedFileForPath(path.c_str());
    if (file == nullptr || file->HasTypeTrees())
        return true;
    const BuildSettings* settings = GetBuildSettings();
    for (const SerializedType& type : file->GetTypes())
    {
        const bool script = type.classID == ClassID::kVortanBehaviour;
        const Hash128 expected = script ? FindScriptHash(settings, HashFromWords(type.scriptID)) : FindClassHash(settings, type.classID);
        if (expected == HashFromWords(type.typeHash))
            continue;
        message = Format(script ? "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the "
                                  "currently loaded ones. Rebuild the AssetBundle to fix this error."
                                : "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible version. "
                                  "Rebuild the AssetBundle to fix this error.",
                         m_BundleName.c_str());
        return false;
    }
    return true;
}

bool AssetBundleLoadFromAsyncOperation::CreateBundleObject(const std::vector<core::string>& paths)
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    const TypeRecord* bundleType = TypeOf<AssetBundle>();
    const char* first = paths.front().c_str();
    AssetBundle* bundle = nullptr;
    int64_t localID = 0;
    if (manager->TypeRecordForPathAndLocalID(first, 1) == bundleType)
        localID = 1;
    else if (manager->TypeRecordForPathAndLocalID(first, 2) == bundleType)
        localID = 2;
    if (localID != 0)
        bundle = DynamicObjectCast<AssetBundle>(manager->FindOrLoadObject(manager->InstanceIDForPathAndLocalID(first, localID)));
    if (bundle == nullptr)
    {
        bundle = NewObject<AssetBundle>();
        bundle->Reset();
        bundle->OnAfterLoad(kAfterLoadCreated);
        bundle->SetRuntimeCompatibility(0);
    }

    bundle->SetArchiveReader(m_Reader);
    m_Reader = nullptr;
    bundle->SetDataLocation(m_DataLocation, m_DataLocationCached);
    m_DataLocation.clear();
    // A memory location's use of the memory file system travels with it.
    m_UsesMemoryFileSystem = false;

    if (m_CompatibilityChecks && bundle->GetRuntimeCompatibility() == 0)
    {
        SetError(kAssetBundleLoadIncompatible,
                 Format("The AssetBundle '%s' could not be loaded because it is not compatible with this newer version of the Tavix runtime. "
                        "Rebuild the AssetBundle to fix this error.",
                        m_BundleName.c_str())
                     .c_str());
        UnloadAssetBundle(bundle, true);
        return false;
    }
    if (AssetBundleManager* bundles = GetAssetBundleManager())
        bundles->RegisterBundle(bundle);
    m_BundleInstanceID.store(bundle->GetInstanceID(), std::memory_order_seq_cst);
    return true;
}

// --- AssetBundleLoadFromStreamAsyncOperation ---

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const core::string& bundleName)
    : AssetBundleLoadFromAsyncOperation(bundleName)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    DestroyConverter();
    m_LockFile.Close();
}

void AssetBundleLoadFromStreamAsyncOperation::DestroyConverter()
{
    if (m_Converter != nullptr)
        TAVIX_DELETE(m_Converter, MemoryLabel::File);
    m_Converter = nullptr;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetBundleInstanceID() != 0)
        return 1.0f;
    return PreloadManagerOperation::GetProgress() * 0.1f + m_StreamProgress.load(std::memory_order_relaxed) * 0.9f;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    PreloadManagerOperation::SetPriority(priority);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(priority);
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetExpectedSize() const
{
    return m_ArchiveSize.load(std::memory_order_relaxed);
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const uint8_t* data, uint64_t size, IRingLender* lender)
{
    if (GetErrorCode() != 0 || m_Finished.load(std::memory_order_acquire))
        return false;
    if (m_Converter == nullptr)
    {
        m_Converter = TAVIX_NEW(ArchiveStorageConverter, MemoryLabel::File, this, m_ConvertOnThread);
        m_Converter->SetThreadPriority(GetPriority());
    }
    if (data != nullptr && size != 0 && m_Converter->Write(data, size, lender) < 0)
    {
        SetError(kAssetBundleLoadDecompressFailed, nullptr);
        return false;
    }
    m_StreamProgress.store(m_Converter->GetProgress(), std::memory_order_relaxed);
    m_ArchiveSize.store(m_Converter->GetArchiveSize(), std::memory_order_relaxed);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetErrorCode() != 0 || m_Finished.load(std::memory_order_acquire))
        return false;
    if (FinishBundle())
    {
        m_Finished.store(true, std::memory_order_release);
        m_StreamProgress.store(1.0f, std::memory_order_relaxed);
        return true;
    }
    SetError(kAssetBundleLoadDecompressFailed, nullptr);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishBundle()
{
    if (m_Converter == nullptr)
        return false;
    uint32_t crc = 0;
    const bool converted = m_Converter->Finish(&crc);
    m_ArchiveSize.store(m_Converter->GetArchiveSize(), std::memory_order_relaxed);
    DestroyConverter();
    if (!converted || m_DataLocation.empty())
        return false;
    const core::string dataPath = JoinPath(m_DataLocation, "__data");
    if (m_ExpectedCrc != 0)
    {
        if (crc == 0)
        {
            if (OpenAndVerify(dataPath, 0) != 0)
                return false;
            DestroyReader();
        }
        else if (crc != m_ExpectedCrc)
        {
            SetError(kAssetBundleLoadInvalidCrc, Format("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                                                        m_ExpectedCrc, crc, m_BundleName.c_str())
                                                     .c_str());
            return false;
        }
        m_ExpectedCrc = 0;
    }
    if (!CommitToCache())
        return false;
    return OpenAndVerify(JoinPath(m_DataLocation, "__data"), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderReady(ArchiveStorageConverter* converter, ArchiveStorageReader*)
{
    m_Converter = converter; // the first Write reports before it returns
    if (!PrepareCacheLocation() && !PrepareMemoryLocation())
    {
        SetError(kAssetBundleLoadCacheFailed, nullptr);
        return false;
    }
    SetPathFlags(m_DataLocation, 3, 3);
    if (!m_LockFile.Open(JoinPath(m_DataLocation, "__lock"), 1, 1))
    {
        SetError(kAssetBundleLoadCacheFailed, nullptr);
        return false;
    }
    m_LockFile.Lock(kFileLockExclusive);
    const int compression = GetCachingManager().GetCompression() ? 2 : 0;
    if (converter->OpenOutput(JoinPath(m_DataLocation, "__data"), compression, kCacheChunkSize))
        return true;
    SetError(kAssetBundleLoadDecompressFailed, nullptr);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryReady(ArchiveStorageConverter*, ArchiveStorageReader* reader)
{
    for (const ArchiveNode& node : reader->GetNodes())
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            return true;
    SetError(kAssetBundleLoadNotABundle, nullptr);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheLocation()
{
    if (m_CacheEntryName.empty())
        return false;
    CachingManager& caching = GetCachingManager();
    Cache& cache = caching.GetCurrentCache();
    const core::string target = cache.GetFolder(m_CacheEntryName, false);
    if (target.empty())
        return false;
    if (DirectoryExists(target) && !RemovePath(target))
    {
        WarningString(Format("Couldn't remove existing cached file '%s'.", target.c_str()));
        return false;
    }
    const uint64_t needed = m_Converter->GetMaxOutputSize();
    if (cache.GetAvailableSpace() >= needed || cache.FreeSpace(needed))
    {
        const core::string temp = caching.CreateTempFolder();
        if (!temp.empty() && CreateDirectory(temp))
        {
            m_DataLocation = temp;
            m_DataLocationCached = true;
            m_DataLocationTemporary = true;
            return true;
        }
        WarningString(Format("Couldn't create temporary cache directory '%s'!", temp.c_str()));
        return false;
    }
    WarningString("Not enough space in cache to write file.");
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryLocation()
{
    m_CacheEntryName.clear();
    FileSystem* fileSystem = GetFileSystem();
    if (fileSystem == nullptr)
        return false;
    if (!m_UsesMemoryFileSystem)
    {
        fileSystem->AcquireMemoryFileSystem();
        m_UsesMemoryFileSystem = true;
    }
    const ArchiveNodeList* nodes = m_Converter->GetNodes();
    const core::string name = nodes != nullptr && !nodes->empty() ? (*nodes)[0].path : core::string("TavixAssetBundle");
    m_DataLocation = CreateUniqueTemporaryDirectory(JoinPath("mem:/", name) + "-", 100);
    if (m_DataLocation.empty())
        return false;
    m_DataLocationCached = false;
    m_DataLocationTemporary = false;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::CommitToCache()
{
    if (m_CacheEntryName.empty())
        return true;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const uint64_t infoSize = WriteEntryInfo(m_DataLocation, {core::string("__data")});
    if (infoSize == 0)
    {
        SetError(kAssetBundleLoadCacheFailed, Format("Couldn't write cache header file when caching AssetBundle '%s'.", m_BundleName.c_str()).c_str());
        return false;
    }
    const uint64_t dataSize = GetFileSize(JoinPath(m_DataLocation, "__data"));
    m_LockFile.Lock(kFileLockUnlock);
    m_LockFile.Close();
    RemovePath(JoinPath(m_DataLocation, "__lock"));
    const core::string root = cache.GetFolder(core::string(), true);
    if (root.empty())
    {
        SetError(kAssetBundleLoadCacheFailed, Format("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_DataLocation.c_str(),
                                                     m_BundleName.c_str())
                                                  .c_str());
        return false;
    }
    const core::string target = cache.GetFolder(m_CacheEntryName, false);
    if (!MoveCacheFolder(WithoutTrailingSlash(m_DataLocation), target))
    {
        SetError(kAssetBundleLoadCacheFailed, Format("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                                                     m_DataLocation.c_str(), target.c_str(), m_BundleName.c_str())
                                                  .c_str());
        return false;
    }
    ShellSetNoBackupFlag(JoinPath(target, "__data").c_str(), true);
    cache.AddInUse(target);
    cache.AddEntry(target, infoSize + dataSize, CachingNow());
    m_DataLocation = target;
    m_DataLocationCached = true;
    m_DataLocationTemporary = false;
    return true;
}

AssetBundle* LoadAssetBundleFromFile(const core::string& path, uint32_t crc)
{
    AssetBundleLoadFromAsyncOperation* operation = TAVIX_NEW(AssetBundleLoadFromAsyncOperation, MemoryLabel::File, path);
    operation->SetExpectedCrc(crc);
    const int opened = operation->OpenAndVerify(path, 0);
    if (opened != 0)
        operation->SetError(opened == 1 ? kAssetBundleLoadReadFailed : kAssetBundleLoadNotABundle, nullptr);
    operation->RunMainThreadStep();
    AssetBundle* bundle = operation->GetAssetBundle();
    operation->Release();
    operation->Release();
    return bundle;
}

AssetBundleLoadFromAsyncOperation* LoadAssetBundleFromFileAsync(const core::string& path, uint32_t crc)
{
    AssetBundleLoadFromAsyncOperation* operation = TAVIX_NEW(AssetBundleLoadFromAsyncOperation, MemoryLabel::File, path);
    operation->Release(); // no download code holds the second reference
    operation->SetExpectedCrc(crc);
    const int opened = operation->OpenAndVerify(path, 0);
    if (opened != 0)
        operation->SetError(opened == 1 ? kAssetBundleLoadReadFailed : kAssetBundleLoadNotABundle, nullptr);
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

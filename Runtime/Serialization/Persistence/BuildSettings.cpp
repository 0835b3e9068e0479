#include "Runtime/Serialization/Persistence/BuildSettings.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/Hash128Transfer.h"
#include "Runtime/Serialization/RecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(BuildSettings, 141)

namespace
{
// The oldest version whose records this player reads.
constexpr const char* kOldestCompatibleVersion = "5.0.0a1";

void StandardExit(int status)
{
    std::exit(status);
}

std::atomic<ProcessExitFunction> s_ExitFunction{&StandardExit};

// A "Type*": the 32-bit ClassID in the stream, the class's record in memory; an unregistered id
// gets a placeholder record, -1 none.
template <class TransferFunction>
void TransferTypeRecord(TransferFunction& transfer, const TypeRecord*& type, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        ConvertingBinaryReader::ConversionFunction conversion = nullptr;
        const int found = transfer.BeginTransfer(name, "Type*", &conversion, false);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        if (found > 0)
        {
            const int32_t classID = transfer.template ReadStoredValue<int32_t>();
            type = classID == -1 ? nullptr : Object::TypeRecordForClassIDOrPlaceholder(classID);
        }
        else if (conversion != nullptr)
        {
            conversion(&type, transfer); // stored as another integer type
        }
        transfer.EndTransfer();
    }
    else if constexpr (!std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        int32_t classID = type != nullptr ? type->classID : -1;
        if constexpr (kIsJsonTransfer<TransferFunction>)
            transfer.Transfer(classID, name);
        else
            transfer.TransferWithTypeString(classID, name, "Type*");
        if constexpr (kIsReadTransfer<TransferFunction>)
            type = classID == -1 ? nullptr : Object::TypeRecordForClassIDOrPlaceholder(classID);
    }
}

bool RuntimeClassHashLess(const RuntimeClassHashEntry& a, const RuntimeClassHashEntry& b)
{
    if (a.type != b.type)
        return std::less<const TypeRecord*>()(a.type, b.type);
    return std::tie(a.hash.u64[0], a.hash.u64[1]) < std::tie(b.hash.u64[0], b.hash.u64[1]);
}

bool EqualIgnoringCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && CompareIgnoringCase(a.c_str(), b.c_str()) == 0;
}
} // namespace

bool ScriptHashKeyLess(const Hash128& a, const Hash128& b)
{
    // Hash128 holds its bytes in memory order: on this little-endian target u64[0] is the number of
    // the first eight bytes.
    return std::tie(a.u64[0], a.u64[1]) < std::tie(b.u64[0], b.u64[1]);
}

template <class TransferFunction>
void RuntimeClassHashEntry::Transfer(TransferFunction& transfer)
{
    TransferTypeRecord(transfer, type, "first");
    TransferHash128(transfer, hash, "second");
}

template <class TransferFunction>
void ScriptHashEntry::Transfer(TransferFunction& transfer)
{
    TransferHash128(transfer, key, "first");
    TransferHash128(transfer, value, "second");
}

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0"), m_GraphicsAPIs(MemoryLabel::DynamicArray)
{
}

void BuildSettings::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    levels.resize(scenes.size());
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = Format("level%d", static_cast<int>(i));
}

core::string BuildSettings::GetLevelName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= levels.size())
        return core::string();
    return levels[static_cast<size_t>(index)];
}

int BuildSettings::GetSceneIndex(const core::string& nameOrPath) const
{
    const int count = static_cast<int>(scenes.size());
    if (nameOrPath.find('/') == core::string::npos)
    {
        for (int i = 0; i < count; ++i)
        {
            if (EqualIgnoringCase(RemovePathExtension(GetLastPathComponent(scenes[i])), nameOrPath))
                return i;
        }
        return -1;
    }
    for (int i = 0; i < count; ++i)
    {
        if (EqualIgnoringCase(scenes[i], nameOrPath))
            return i;
    }
    for (int i = 0; i < count; ++i)
    {
        if (EqualIgnoringCase(StripAssetsFolderAndExtension(scenes[i]), nameOrPath))
            return i;
    }
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeRecord* type) const
{
    RuntimeClassHashEntry probe;
    probe.type = type; // the all-zero hash is the smallest: the first entry of that type
    const auto found = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), probe, RuntimeClassHashLess);
    if (found != runtimeClassHashes.end() && found->type == type)
        return found->hash;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& key) const
{
    const auto found = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), key,
                                        [](const ScriptHashEntry& entry, const Hash128& k) { return ScriptHashKeyLess(entry.key, k); });
    if (found != scriptHashes.end() && found->key == key)
        return found->value;
    return Hash128();
}

template <class TransferFunction>
void BuildSettings::CheckVersion(TransferFunction&)
{
    if constexpr (kIsReadTransfer<TransferFunction> && !kIsJsonTransfer<TransferFunction>)
    {
        static const VersionNumber oldest = ParseVersion(kOldestCompatibleVersion);
        if (VersionLess(ParseVersion(m_Version.c_str()), oldest))
        {
            ErrorString("Incompatible build settings.");
            s_ExitFunction.load(std::memory_order_relaxed)(1);
        }
    }
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, 2);
    TransferStringArray(transfer, scenes, "scenes");
    TransferStringArray(transfer, preloadedPlugins, "preloadedPlugins");
    TransferStringArray(transfer, enabledVRDevices, "enabledVRDevices");
    transfer.Transfer(buildFlag4, "m_BuildFlag4");
    transfer.Transfer(buildFlag5, "m_BuildFlag5");
    transfer.Transfer(buildFlag6, "m_BuildFlag6");
    transfer.Transfer(buildFlag7, "m_BuildFlag7");
    transfer.Transfer(isEmbedded, "isEmbedded");
    transfer.Transfer(buildFlag9, "m_BuildFlag9");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(buildFlag13, "m_BuildFlag13");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    TransferAlign(transfer);
    transfer.Transfer(m_Version, "m_Version");
    TransferAlign(transfer);
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    TransferAlign(transfer);
    CheckVersion(transfer);

    TransferArrayOf(transfer, runtimeClassHashes, "runtimeClassHashes", "map",
                    [](auto& t, RuntimeClassHashEntry& entry) { t.Transfer(entry, "data"); });
    if constexpr (kIsReadTransfer<TransferFunction>)
        std::sort(runtimeClassHashes.begin(), runtimeClassHashes.end(), RuntimeClassHashLess);
    TransferArrayOf(transfer, scriptHashes, "scriptHashes", "map",
                    [](auto& t, ScriptHashEntry& entry) { t.Transfer(entry, "data"); });
    // The lookup's binary search needs key order, whatever order the file kept.
    if constexpr (kIsReadTransfer<TransferFunction>)
        std::stable_sort(scriptHashes.begin(), scriptHashes.end(),
                         [](const ScriptHashEntry& a, const ScriptHashEntry& b) { return ScriptHashKeyLess(a.key, b.key); });
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
}

TAVIX_IMPLEMENT_TRANSFER(BuildSettings)
TAVIX_IMPLEMENT_JSON_TRANSFER(BuildSettings)

BuildSettings* GetBuildSettings()
{
    return DynamicObjectCast<BuildSettings>(GetManagerBySlot(kBuildSettingsSlot));
}

BuildSettings* GetBuildSettingsFromSlotTable()
{
    return DynamicObjectCast<BuildSettings>(GetManagerBySlotCopy(kBuildSettingsSlot));
}

ProcessExitFunction SetBuildSettingsExitFunction(ProcessExitFunction exitFunction)
{
    return s_ExitFunction.exchange(exitFunction != nullptr ? exitFunction : &StandardExit, std::memory_order_relaxed);
}

bool StartsWithPathIgnoringCase(const core::string& text, const char* prefix)
{
    const size_t prefixLength = std::strlen(prefix);
    if (text.size() < prefixLength)
        return false;
    if (prefixLength == 0)
        return true;
    if (CompareIgnoringCaseN(text.c_str(), prefix, prefixLength) != 0)
        return false;
    return text.size() == prefixLength || text[prefixLength] == '/' || prefix[prefixLength - 1] == '/';
}

core::string StripAssetsFolderAndExtension(const core::string& path)
{
    core::string stripped = RemovePathExtension(path);
    if (StartsWithPathIgnoringCase(stripped, "Assets/"))
        stripped.erase(0, stripped.find('/') + 1);
    return stripped;
}

core::string ToFullScenePath(const core::string& path)
{
    core::string full = path;
    if (!StartsWithPathIgnoringCase(full, "Assets/"))
        full.insert(0, "Assets/");
    static const char kExtension[] = ".tavix";
    if (!EndsWithIgnoringCase(path.c_str(), path.size(), kExtension, sizeof(kExtension) - 1))
        full.append(kExtension);
    return full;
}

#pragma once

#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Objects/GameManager.h"

struct TypeRecord;

// A class's type hash, one "pair" of the stored "runtimeClassHashes" map.
struct RuntimeClassHashEntry
{
    const TypeRecord* type = nullptr; // stored as its ClassID, -1 for none
    Hash128 hash;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A script type's hash keyed by the script's identity hash, one "pair" of "scriptHashes".
struct ScriptHashEntry
{
    Hash128 key;
    Hash128 value;

    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The order of script hash keys: the first eight bytes as an unsigned little-endian number, then
// the last eight.
bool ScriptHashKeyLess(const Hash128& a, const Hash128& b);

// What the build contains: the scenes in build order, the graphics APIs in order of preference,
// the version of the engine that wrote it, the type hashes asset bundles are checked against and
// the build's flags. Loaded once from the global managers file; a record older than 5.0.0a1 is
// refused ("Incompatible build settings.") and the process leaves through the exit hook.
class BuildSettings : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(BuildSettings, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(BuildSettings)

public:
    // The renderer numbers of m_GraphicsAPIs.
    enum : int
    {
        kRendererOpenGLES2 = 8,
        kRendererOpenGLES3 = 11,
        kRendererMetal = 16,
    };

    BuildSettings(MemoryLabel label, ObjectCreationMode mode);

    // Derives one internal level name per scene: "level0", "level1", ...
    void OnAfterLoad(unsigned modeFlags) override;

    // The levels entry at index; empty when index is out of range.
    core::string GetLevelName(int index) const;
    int GetLevelCount() const { return static_cast<int>(levels.size()); }
    // The build index of a scene given by name (no '/': last path component without extension) or
    // by path (the stored path, else the path without "Assets/" and extension), ignoring ASCII case;
    // the first match in build order wins; -1 for none.
    int GetSceneIndex(const core::string& nameOrPath) const;
    // All-zero when there is no entry.
    Hash128 GetRuntimeClassHash(const TypeRecord* type) const;
    Hash128 GetScriptHash(const Hash128& key) const;

    std::vector<core::string> scenes;
    std::vector<core::string> preloadedPlugins;
    std::vector<core::string> enabledVRDevices;
    // Flags the build records; read and written back unchanged.
    bool buildFlag4 = false;
    bool buildFlag5 = false;
    bool buildFlag6 = false;
    bool buildFlag7 = false;
    bool isEmbedded = false;
    bool buildFlag9 = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool buildFlag13 = false;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    core::string m_Version;
    core::string m_AuthToken;
    // Sorted by (type record, hash) after every read.
    std::vector<RuntimeClassHashEntry> runtimeClassHashes;
    // Sorted by key (ScriptHashKeyLess) after every read.
    std::vector<ScriptHashEntry> scriptHashes;
    dynamic_array<int> m_GraphicsAPIs;
    // Derived by OnAfterLoad; never transferred.
    std::vector<core::string> levels;

private:
    template <class TransferFunction>
    void CheckVersion(TransferFunction& transfer);
};

// Manager slot 10; null before the global managers are loaded.
BuildSettings* GetBuildSettings();
BuildSettings* GetBuildSettingsFromSlotTable();

// Where a refused build settings record ends the process: exit(status) unless replaced (tests and
// fuzz targets install a function that returns, and the read then goes on).
using ProcessExitFunction = void (*)(int status);
// Installs exitFunction (null: the standard exit again); answers the one it replaces.
ProcessExitFunction SetBuildSettingsExitFunction(ProcessExitFunction exitFunction);

// The scene path helpers. Case folding is ASCII only.
// text starts with prefix and the prefix ends there, at a '/', or itself ends in '/'.
bool StartsWithPathIgnoringCase(const core::string& text, const char* prefix);
// Without extension and, when it starts with "Assets/", without that first folder.
core::string StripAssetsFolderAndExtension(const core::string& path);
// With "Assets/" in front and ".tavix" at the end unless already there.
core::string ToFullScenePath(const core::string& path);

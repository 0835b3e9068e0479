#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Named data assets: the files of the folder "NamedData" in the bundle's resource folder
// (ShellBundleResourceFolder), each file one asset whose name is its path inside the folder ('/'
// inside a name is a subfolder). The content builder writes the folder. Any thread.

constexpr const char* kNamedDataFolderName = "NamedData";
// The bundle's asset images: "<name>.png" files (the launch screen looks its images up here first).
constexpr const char* kAssetImagesFolderName = "Images";
// Input replays bundled with the game; the player's demonstration is one of them.
constexpr const char* kReplaysFolderName = "Replays";
constexpr const char* kDemonstrationReplayFileName = "Demonstration.json";

using ShellNamedDataBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The file of a name, or "" for a name that would leave the store: an absolute name or one with a ".."
// component. Names are taken as they are (case-sensitive).
std::string NamedDataFilePath(const std::string& storeFolder, const std::string& name);
// The asset's bytes, read whole; null when there is no such asset (a folder, a missing file, a name
// that leaves the store).
ShellNamedDataBytes ShellLoadNamedData(const std::string& name);
// The asset's length without reading it; false when there is no such asset.
bool ShellNamedDataLength(const std::string& name, uint64_t& length);

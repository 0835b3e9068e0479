#pragma once

#include <string>

class PlayerSettings;

// The bundle's information dictionary ("Info.plist" in the data folder) made from the player settings:
// bundle identifier and versions, names, supported orientations, status bar, launch storyboard and the
// loading activity indicator. Without settings the fields take the player settings' defaults.
bool WriteContentInfoDictionary(const PlayerSettings* settings, const std::string& outFolder, std::string& error);

// Copies the content's named data ("NamedData/", any depth) and asset images ("Images/") into the data
// folder, replacing what an earlier build left there. A content folder without one writes an empty one.
bool CopyContentNamedData(const std::string& contentFolder, const std::string& outFolder, std::string& error);

// The local game service's configuration ("GameService.json") and the photos it names
// ("GameServicePhotos/"), copied into the data folder, which is the bundle's resource folder.
constexpr const char* kGameServiceContentFile = "GameService.json";
constexpr const char* kGameServicePhotosFolderName = "GameServicePhotos";
bool CopyContentGameService(const std::string& contentFolder, const std::string& outFolder, std::string& error);

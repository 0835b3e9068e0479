/*
 * Produces the parts of the data folder that come from player settings or are copied unchanged
 * from the content. The dictionary is filled from the given settings, or from a temporary default
 * object, and then written out. The copy functions clear their target before copying, so a
 * repeated build mirrors the present content, and content that is absent counts as success.
 * Failures come back as false with a message.
 */
#include "Tools/ContentBuilder/ContentInfoDictionary.h"

#include <filesystem>

#include "Platform/Shell/ShellInfoDictionary.h"
#include "Platform/Shell/ShellNamedData.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/PlayerSettings.h"

namespace
{
constexpr const char* kDefaultBundleIdentifier = "com.tavix.player";
constexpr const char* kDefaultBundleVersion = "1.0";
constexpr const char* kLaunchStoryboardName = "LaunchScreen";
// First number past the four fixed orientations, so 0 to 3 can index kOrientationNames directly.
constexpr int kDefaultOrientationAutoRotation = 4;

// Orientation names by the settings' orientation numbers 0-3.
constexpr const char* kOrientationNames[] = {"UIInterfaceOrientationPortrait", "UIInterfaceOrientationPortraitUpsideDown",
                                             "UIInterfaceOrientationLandscapeRight", "UIInterfaceOrientationLandscapeLeft"};

// A fixed orientation gives one name. Any other number, 4 or a negative one, gives the names whose
// autorotation flag is set: with 4 and only the first and last flags set, the list holds names 0
// and 3. With no flag set it is empty.
std::vector<std::string> SupportedOrientations(const PlayerSettings& settings)
{
    const int orientation = settings.defaultScreenOrientation;
    if (orientation >= 0 && orientation < kDefaultOrientationAutoRotation)
        return {kOrientationNames[orientation]};
    // Same order as kOrientationNames, because the loop uses one index for both.
    const bool allowed[] = {settings.allowedAutorotateToPortrait, settings.allowedAutorotateToPortraitUpsideDown,
                            settings.allowedAutorotateToLandscapeRight, settings.allowedAutorotateToLandscapeLeft};
    std::vector<std::string> names;
    for (size_t i = 0; i < std::size(allowed); ++i)
    {
        if (allowed[i])
            names.push_back(kOrientationNames[i]);
    }
    return names;
}
} // namespace

bool WriteContentInfoDictionary(const PlayerSettings* settings, const std::string& outFolder, std::string& error)
{
    // Created only when no settings are given; a caller's settings object is never destroyed here.
    PlayerSettings* defaults = settings == nullptr ? NewObject<PlayerSettings>() : nullptr;
    const PlayerSettings& source = settings != nullptr ? *settings : *defaults;
    const std::string version = source.bundleVersion.empty() ? kDefaultBundleVersion : source.bundleVersion.c_str();
    InfoDictionary dictionary;
    dictionary.strings["CFBundleIdentifier"] = source.bundleIdentifier.empty() ? kDefaultBundleIdentifier : source.bundleIdentifier.c_str();
    dictionary.strings["CFBundleShortVersionString"] = version;
    dictionary.strings["CFBundleVersion"] = version;
    dictionary.strings["CFBundleName"] = source.productName.c_str();
    dictionary.strings["UILaunchStoryboardName"] = kLaunchStoryboardName;
    dictionary.booleans["UIStatusBarHidden"] = true;
    dictionary.integers["Tavix_LoadingActivityIndicatorStyle"] = source.iosShowActivityIndicatorOnLoading;
    dictionary.stringLists["UISupportedInterfaceOrientations"] = SupportedOrientations(source);
    // The reference source points at this object when there were no settings, so it may go only
    // after the last field has been read.
    if (defaults != nullptr)
        DestroyAndFreeObject(defaults);
    return WriteInfoDictionary(dictionary, outFolder + "/" + kInfoDictionaryFileName, error);
}

namespace
{
// The content's folder of that name copied as it is into the data folder (replacing what was there).
bool CopyContentFolder(const std::string& contentFolder, const std::string& outFolder, const char* name, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(contentFolder) / name;
    const fs::path to = fs::path(outFolder) / name;
    std::error_code code;
    fs::remove_all(to, code);
    fs::create_directories(to, code);
    if (code)
    {
        error = "cannot make " + to.string();
        return false;
    }
    // An absent source folder leaves the empty target folder just made.
    if (!fs::exists(from, code))
        return true;
    // The target folder already exists, so the contents of the source go straight into it, not
    // into a nested folder of the same name.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, code);
    if (code)
        error = "cannot copy " + from.string() + ": " + code.message();
    return !code;
}
} // namespace

bool CopyContentNamedData(const std::string& contentFolder, const std::string& outFolder, std::string& error)
{
    // Stops at the first folder that fails, so error describes that one; folders copied before it
    // stay in place.
    return CopyContentFolder(contentFolder, outFolder, kNamedDataFolderName, error) &&
           CopyContentFolder(contentFolder, outFolder, kAssetImagesFolderName, error) &&
           CopyContentFolder(contentFolder, outFolder, kReplaysFolderName, error);
}

bool CopyContentGameService(const std::string& contentFolder, const std::string& outFolder, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path from = fs::path(contentFolder) / kGameServiceContentFile;
    const fs::path to = fs::path(outFolder) / kGameServiceContentFile;
    std::error_code code;
    // Removed before the source is looked for, so content without a configuration does not keep
    // the one from an earlier build.
    fs::remove(to, code);
    if (fs::exists(from, code))
    {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, code);
        if (code)
        {
            error = "cannot copy " + from.string() + ": " + code.message();
            return false;
        }
    }
    return CopyContentFolder(contentFolder, outFolder, kGameServicePhotosFolderName, error);
}

/*
 * Reads the bundle's information dictionary and provisioning profile and answers questions from
 * them. Both files go through a size-bounded read, a nesting check and then libplist; the results
 * are copied into plain containers or reduced to an install mode, and the parsed tree is freed.
 * Answers are cached at two levels: here per resource folder, and in the caller's ApplicationInfo.
 * Setting the folder clears the first level only, so it has to come before the queries.
 */
#include "Platform/Shell/ShellInfoDictionary.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace
{
// Deeper nesting than this is refused before the parser sees it: the parser descends recursively.
constexpr int kMaxContainerDepth = 64;

constexpr const char* kLaunchStoryboardKey = "UILaunchStoryboardName";
constexpr const char* kBundleIdentifierKey = "CFBundleIdentifier";
constexpr const char* kShortVersionKey = "CFBundleShortVersionString";
constexpr const char* kBundleVersionKey = "CFBundleVersion";
constexpr const char* kStoreInstallerName = "Apple Store";

// Held for short accesses to the folder and the dictionary, not while a file is read. ReadResource
// locks it itself and the mutex is not recursive, so a caller of ReadResource or
// ShellInfoDictionary must not hold it.
std::mutex g_Mutex;
std::string g_ResourceFolder;
std::unique_ptr<InfoDictionary> g_Dictionary;
// A flag of its own is needed because null is also a finished answer: the key was looked up and is
// absent.
bool g_LaunchStoryboardKnown = false;
const char* g_LaunchStoryboard = nullptr;
// Likewise, an unknown mode may be the worked-out result, and the flag keeps the profile from
// being read again.
bool g_InstallModeKnown = false;
int32_t g_InstallMode = kInstallModeUnknown;

struct PlistDeleter
{
    // Freeing the root frees the whole tree, so nodes fetched from it are borrowed and must not be
    // used after the root's pointer goes.
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Atomic, so that a problem can be logged from any thread without taking g_Mutex.
std::atomic<ShellInfoDictionaryLogFunction> g_LogFunction{nullptr};

void LogProblem(const std::string& what)
{
    const std::string line = "Info dictionary: " + what;
    if (ShellInfoDictionaryLogFunction function = g_LogFunction.load())
        function(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// The deepest nesting of dictionaries and arrays the text opens (closing tags count down).
int ContainerDepth(std::string_view text)
{
    // "<array><dict></dict><dict></dict></array>" gives 2: the second dictionary opens at the
    // level the first one left. The count does not fall below 0, so stray closing tags at the
    // front cannot hide nesting that follows.
    int depth = 0;
    int deepest = 0;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
    {
        const std::string_view tag = text.substr(at);
        if (tag.starts_with("<dict>") || tag.starts_with("<array>"))
            deepest = std::max(deepest, ++depth);
        else if ((tag.starts_with("</dict>") || tag.starts_with("</array>")) && depth > 0)
            --depth;
    }
    return deepest;
}

PlistPtr ParseXmlPlist(const char* bytes, size_t size, std::string& error)
{
    // The parser takes a 32-bit length; a larger size would be cut by the cast below.
    if (size == 0 || size > UINT32_MAX)
    {
        error = "not a property list (" + std::to_string(size) + " bytes)";
        return nullptr;
    }
    if (ContainerDepth(std::string_view(bytes, size)) > kMaxContainerDepth)
    {
        error = "property list nested deeper than " + std::to_string(kMaxContainerDepth) + " levels";
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_xml(bytes, static_cast<uint32_t>(size), &root);
    if (root == nullptr)
        error = "not an XML property list";
    return PlistPtr(root);
}

std::string StringValue(plist_t node)
{
    uint64_t length = 0;
    // The pointer refers to the node's own text, so a copy is returned that outlives the tree.
    const char* text = plist_get_string_ptr(node, &length);
    return text != nullptr ? std::string(text, length) : std::string();
}

// The platform's boolValue: booleans, numbers other than 0, texts starting with Y, y, T, t or a digit
// 1-9 after blanks and zeros.
bool BoolValue(plist_t node)
{
    switch (plist_get_node_type(node))
    {
    case PLIST_BOOLEAN:
    {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT:
    {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return value != 0;
    }
    case PLIST_REAL:
    {
        double value = 0;
        plist_get_real_val(node, &value);
        return value != 0;
    }
    case PLIST_STRING:
    {
        // " +007" skips the blank, the sign and the zeros, stops at 7 and is true; "0" runs to the
        // end and is false; "No" stops at N and is false.
        const std::string text = StringValue(node);
        size_t at = 0;
        while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == '+' || text[at] == '-'))
            ++at;
        while (at < text.size() && text[at] == '0')
            ++at;
        if (at == text.size())
            return false;
        const char c = text[at];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    default: return false;
    }
}

// Other node types count as 0, so a device list of the wrong type is treated like an empty one.
uint32_t CountOf(plist_t node)
{
    switch (plist_get_node_type(node))
    {
    case PLIST_ARRAY: return plist_array_get_size(node);
    case PLIST_DICT: return plist_dict_get_size(node);
    default: return 0;
    }
}

// Reading one file of the bundle's resource folder, or nothing (with the reason logged).
bool ReadResource(const char* name, size_t limit, std::vector<uint8_t>& bytes, bool logMissing)
{
    std::string folder;
    {
        // The folder is copied so that the slow file read below runs without the lock.
        std::lock_guard<std::mutex> lock(g_Mutex);
        folder = g_ResourceFolder;
    }
    if (folder.empty())
        return false;
    std::string error;
    const std::string path = folder + "/" + name;
    if (ReadBoundedFile(path, limit, bytes, error))
        return true;
    // A file that exists but is refused is logged in any case; a missing one only when the caller
    // expects it.
    if (logMissing || access(path.c_str(), F_OK) == 0)
        LogProblem(error);
    return false;
}

// Returns an empty dictionary on failure, not null, so the failure is cached too and logged once
// instead of on every query.
std::unique_ptr<InfoDictionary> LoadDictionary()
{
    auto dictionary = std::make_unique<InfoDictionary>();
    std::vector<uint8_t> bytes;
    if (!ReadResource(kInfoDictionaryFileName, kMaxInfoDictionarySize, bytes, true))
        return dictionary;
    std::string error;
    if (!ParseInfoDictionary(bytes.data(), bytes.size(), *dictionary, error))
    {
        LogProblem(std::string(kInfoDictionaryFileName) + ": " + error);
        *dictionary = InfoDictionary();
    }
    return dictionary;
}
} // namespace

// The pointer leads into the map and lasts only as long as that entry; for the bundle's
// dictionary, setting the folder ends it.
const std::string* InfoDictionary::FindString(const std::string& key) const
{
    auto found = strings.find(key);
    return found != strings.end() ? &found->second : nullptr;
}

bool ReadBoundedFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes, std::string& error)
{
    bytes.clear();
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
    {
        error = path + ": cannot be opened";
        return false;
    }
    struct stat status = {};
    // Only a regular file has a size that can be checked against the limit before reading; folders
    // and pipes are refused.
    bool ok = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    if (!ok)
        error = path + ": not a file";
    else if (static_cast<uint64_t>(status.st_size) > limit)
    {
        error = path + ": " + std::to_string(status.st_size) + " bytes, more than the " + std::to_string(limit) + " read";
        ok = false;
    }
    if (ok)
    {
        // The file may change meanwhile: never read more than the limit, stop at its end.
        bytes.resize(static_cast<size_t>(status.st_size));
        // read may return less than asked, so the loop continues from what has arrived.
        size_t filled = 0;
        while (filled < bytes.size())
        {
            const ssize_t got = read(file, bytes.data() + filled, bytes.size() - filled);
            if (got <= 0)
                break;
            filled += static_cast<size_t>(got);
        }
        // Drops the zeroed tail if the file became shorter after its size was taken.
        bytes.resize(filled);
    }
    close(file);
    return ok;
}

bool ParseInfoDictionary(const void* bytes, size_t size, InfoDictionary& dictionary, std::string& error)
{
    // Cleared first, so that a failed parse leaves no entries of an earlier one.
    dictionary = InfoDictionary();
    PlistPtr root = ParseXmlPlist(static_cast<const char*>(bytes), size, error);
    if (root == nullptr)
        return false;
    plist_t node = static_cast<plist_t>(root.get());
    if (plist_get_node_type(node) != PLIST_DICT)
    {
        error = "the property list is not a dictionary";
        return false;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(node, &iterator);
    for (;;)
    {
        char* key = nullptr;
        plist_t value = nullptr;
        // The key is a copy to be freed here, while the value still belongs to the tree. Null
        // pointers mark the end of the dictionary.
        plist_dict_next_item(node, iterator, &key, &value);
        if (key == nullptr || value == nullptr)
        {
            std::free(key);
            break;
        }
        const std::string name(key);
        std::free(key);
        switch (plist_get_node_type(value))
        {
        case PLIST_STRING: dictionary.strings[name] = StringValue(value); break;
        case PLIST_BOOLEAN: dictionary.booleans[name] = BoolValue(value); break;
        case PLIST_UINT:
        {
            // Integers are stored as 64-bit words: negative values come back through the cast.
            uint64_t number = 0;
            plist_get_uint_val(value, &number);
            dictionary.integers[name] = static_cast<int64_t>(number);
            break;
        }
        case PLIST_ARRAY:
        {
            // The list is created before its items are looked at, so an array without texts still
            // gives an empty list. Other items are left out and later ones move up: "a", 5, "b"
            // becomes "a", "b".
            std::vector<std::string>& list = dictionary.stringLists[name];
            const uint32_t count = plist_array_get_size(value);
            for (uint32_t i = 0; i < count; ++i)
            {
                plist_t item = plist_array_get_item(value, i);
                if (plist_get_node_type(item) == PLIST_STRING)
                    list.push_back(StringValue(item));
            }
            break;
        }
        // Reals, dates, data and nested dictionaries are not kept; a query for such a key finds
        // nothing.
        default: break;
        }
    }
    std::free(iterator);
    return true;
}

bool WriteInfoDictionary(const InfoDictionary& dictionary, const std::string& path, std::string& error)
{
    // Each node added below passes to its container, so the root's pointer frees them all on every
    // return. A key present in several maps ends with the last one written, in the order strings,
    // booleans, integers, lists.
    PlistPtr root(plist_new_dict());
    plist_t node = static_cast<plist_t>(root.get());
    for (const auto& [key, value] : dictionary.strings)
        plist_dict_set_item(node, key.c_str(), plist_new_string(value.c_str()));
    for (const auto& [key, value] : dictionary.booleans)
        plist_dict_set_item(node, key.c_str(), plist_new_bool(value ? 1 : 0));
    for (const auto& [key, value] : dictionary.integers)
        plist_dict_set_item(node, key.c_str(), plist_new_uint(static_cast<uint64_t>(value)));
    for (const auto& [key, values] : dictionary.stringLists)
    {
        plist_t list = plist_new_array();
        for (const std::string& value : values)
            plist_array_append_item(list, plist_new_string(value.c_str()));
        plist_dict_set_item(node, key.c_str(), list);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    if (xml == nullptr)
    {
        error = "the dictionary could not be written as XML";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(xml, 1, length, file) == length;
    // fclose writes out what is still buffered, so its failure counts as a failed write. It stands
    // before "&& ok" so that the file is closed even when fwrite fell short.
    if (file != nullptr)
        ok = std::fclose(file) == 0 && ok;
    // The text was allocated by libplist and goes back through its own function, whether or not
    // the file was written.
    plist_to_xml_free(xml);
    if (!ok)
        error = path + ": cannot be written";
    return ok;
}

void ShellSetInfoDictionaryLogFunction(ShellInfoDictionaryLogFunction function)
{
    g_LogFunction.store(function);
}

void ShellSetBundleResourceFolder(const char* folder)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_ResourceFolder = folder != nullptr ? folder : "";
    // Ends every reference from ShellInfoDictionary and every pointer from FindString; the next
    // query reads the new folder.
    g_Dictionary.reset();
    // Strings handed out earlier stay valid: the old storyboard name is left, not freed.
    g_LaunchStoryboardKnown = false;
    g_LaunchStoryboard = nullptr;
    g_InstallModeKnown = false;
    g_InstallMode = kInstallModeUnknown;
}

const char* ShellBundleResourceFolder()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    // The pointer outlives the lock but not the next ShellSetBundleResourceFolder, which changes
    // the string it points into.
    return g_ResourceFolder.c_str();
}

const InfoDictionary& ShellInfoDictionary()
{
    {
        std::lock_guard<std::mutex> lock(g_Mutex);
        if (g_Dictionary != nullptr)
            return *g_Dictionary;
    }
    // Loading happens between the two locks because ReadResource takes the same mutex. Two first
    // askers may both read the file; the one that stores first wins and the other's copy is
    // dropped, so both return the same object.
    std::unique_ptr<InfoDictionary> loaded = LoadDictionary();
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Dictionary == nullptr)
        g_Dictionary = std::move(loaded);
    return *g_Dictionary;
}

const char* ShellLaunchStoryboardName()
{
    if (!g_LaunchStoryboardKnown)
    {
        const std::string* name = ShellInfoDictionary().FindString(kLaunchStoryboardKey);
        // The copy lets the name outlive the dictionary it was found in.
        g_LaunchStoryboard = name != nullptr ? strdup(name->c_str()) : nullptr;
        g_LaunchStoryboardKnown = true;
    }
    return g_LaunchStoryboard;
}

std::string ShellBundleIdentifier(ApplicationInfo& info)
{
    // An empty text means not filled yet, so an absent key is looked up again on each call, in the
    // cached dictionary and without another file read.
    if (info.bundleIdentifier.empty())
    {
        if (const std::string* identifier = ShellInfoDictionary().FindString(kBundleIdentifierKey))
            info.bundleIdentifier = *identifier;
    }
    return info.bundleIdentifier;
}

std::string ShellBundleVersion(ApplicationInfo& info)
{
    if (info.bundleVersion.empty())
    {
        const InfoDictionary& dictionary = ShellInfoDictionary();
        const std::string* version = dictionary.FindString(kShortVersionKey);
        // The fallback goes by absence: a short version that is present but empty is taken as it
        // is.
        if (version == nullptr)
            version = dictionary.FindString(kBundleVersionKey);
        if (version != nullptr)
            info.bundleVersion = *version;
    }
    return info.bundleVersion;
}

int32_t ShellInstallMode(ApplicationInfo& info)
{
    // A mode already in info is returned without a lock and survives a change of folder; an
    // unknown one goes to the cached result each time.
    if (info.installMode == kInstallModeUnknown)
    {
        // One reader works it out; a second asker waits for it under the lock.
        static std::mutex s_ComputeMutex;
        std::lock_guard<std::mutex> compute(s_ComputeMutex);
        if (!g_InstallModeKnown)
        {
            std::vector<uint8_t> bytes;
            // A missing profile is an ordinary case and stays silent, unlike a missing dictionary.
            // The read locks g_Mutex, which is why the computation has a mutex of its own.
            g_InstallMode = ReadResource(kProvisioningProfileFileName, kMaxProvisioningProfileSize, bytes, false)
                                ? InstallModeFromProfile(bytes.data(), bytes.size())
                                : kInstallModeUnknown;
            g_InstallModeKnown = true;
        }
        info.installMode = g_InstallMode;
    }
    return info.installMode;
}

std::string ShellInstallerName(ApplicationInfo& info)
{
    // Asking for the mode also fills info.installMode. In the other modes the name stays empty,
    // and the next call asks again.
    if (info.installerName.empty() && ShellInstallMode(info) == kInstallModeStore)
        info.installerName = kStoreInstallerName;
    return info.installerName;
}

// The property list is embedded in other bytes, so it is cut out by its tags before parsing. The
// tests then run from the widest permission to the narrowest, and the first that fits decides.
int32_t InstallModeFromProfile(const void* bytes, size_t size)
{
    // The profile is read as ISO Latin-1, one character per byte, so positions are byte offsets.
    const std::string_view text(static_cast<const char*>(bytes), size);
    constexpr std::string_view kOpen = "<plist";
    constexpr std::string_view kClose = "</plist>";
    const size_t open = text.find(kOpen);
    // The scan up to "<plist" must pass over at least one character.
    if (open == std::string_view::npos || open == 0)
    {
        // Empty input gives the unknown mode without a log line.
        if (size > 0)
            LogProblem(std::string(kProvisioningProfileFileName) + ": no property list");
        return kInstallModeUnknown;
    }
    size_t close = text.find(kClose, open);
    if (close == std::string_view::npos)
        close = text.size();
    // The cut stops before the closing tag, which is then added once, whether it was found or the
    // text ran out. In "xx<plist>A</plist>yy", open is 2 and close is 10, giving "<plist>A" and
    // then "</plist>".
    std::string plistText(text.substr(open, close - open));
    plistText += kClose;

    std::string error;
    PlistPtr root = ParseXmlPlist(plistText.data(), plistText.size(), error);
    if (root == nullptr)
    {
        LogProblem(std::string(kProvisioningProfileFileName) + ": " + error);
        return kInstallModeUnknown;
    }
    plist_t node = static_cast<plist_t>(root.get());
    // A property list that parses but has another root still counts as a store profile.
    if (plist_get_node_type(node) != PLIST_DICT)
        return kInstallModeStore;
    // Tested before the device list, so it wins when a profile has both.
    if (plist_t all = plist_dict_get_item(node, "ProvisionsAllDevices"); all != nullptr && BoolValue(all))
        return kInstallModeEnterprise;
    plist_t devices = plist_dict_get_item(node, "ProvisionedDevices");
    if (devices == nullptr || CountOf(devices) == 0)
        return kInstallModeStore;
    plist_t entitlements = plist_dict_get_item(node, "Entitlements");
    // The type is checked before the lookup, since the entry may be anything. One listed device
    // with a true "get-task-allow" gives 2; with a false or absent one, or without entitlements,
    // 3.
    plist_t taskAllow = entitlements != nullptr && plist_get_node_type(entitlements) == PLIST_DICT
                            ? plist_dict_get_item(entitlements, "get-task-allow")
                            : nullptr;
    return taskAllow != nullptr && BoolValue(taskAllow) ? kInstallModeDeveloper : kInstallModeAdHoc;
}

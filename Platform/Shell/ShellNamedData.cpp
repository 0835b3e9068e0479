/*
 * Maps asset names to files under the bundle's resource folder and reads or measures them. Both
 * lookups go through NamedDataFilePath, where an empty path means refusal, so a name is checked
 * before the file system is touched.
 */
#include "Platform/Shell/ShellNamedData.h"

#include <sys/stat.h>

#include <string_view>

#include "Platform/Shell/ShellInfoDictionary.h"

namespace
{
// Assets are read whole into memory; a file larger than this is not served.
constexpr size_t kMaxNamedDataSize = size_t(1) << 30;

// Compares whole components, so "a/../b" is refused while "a..b" is allowed.
bool EscapesStore(std::string_view name)
{
    if (!name.empty() && name.front() == '/')
        return true;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

std::string StoreFolder()
{
    const std::string resources = ShellBundleResourceFolder();
    return resources.empty() ? std::string() : resources + "/" + kNamedDataFolderName;
}
} // namespace

std::string NamedDataFilePath(const std::string& storeFolder, const std::string& name)
{
    // A name with a NUL is refused because C file calls would stop at it and open a different,
    // shorter path.
    if (storeFolder.empty() || EscapesStore(name) || name.find('\0') != std::string::npos)
        return std::string();
    return storeFolder + "/" + name;
}

ShellNamedDataBytes ShellLoadNamedData(const std::string& name)
{
    const std::string path = NamedDataFilePath(StoreFolder(), name);
    if (path.empty())
        return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    std::string error;
    if (!ReadBoundedFile(path, kMaxNamedDataSize, *bytes, error))
        return nullptr;
    return bytes;
}

// The regular-file check turns away folders, including the store itself, which an empty name leads
// to. The size limit for loading is not applied here, and length is written only on success.
bool ShellNamedDataLength(const std::string& name, uint64_t& length)
{
    const std::string path = NamedDataFilePath(StoreFolder(), name);
    struct stat status = {};
    if (path.empty() || stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    length = static_cast<uint64_t>(status.st_size);
    return true;
}

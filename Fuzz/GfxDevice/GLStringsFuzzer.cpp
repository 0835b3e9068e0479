// Arbitrary driver strings through the GL layer's parsers: the version text (split into words, its ES
// version number and driver part) and the blank-separated extension list with a name looked up in it.
// The data up to the first zero byte is the version text; the rest, up to a second zero byte, the
// extension list, and what follows, the name looked up.
#include <cstdint>
#include <cstring>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/GfxDevice/opengles/GLESCaps.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    const size_t first = all.find('\0');
    const std::string version = all.substr(0, first);
    std::string extensions, name;
    if (first != std::string::npos)
    {
        const std::string rest = all.substr(first + 1);
        const size_t second = rest.find('\0');
        extensions = rest.substr(0, second);
        if (second != std::string::npos)
            name = rest.substr(second + 1);
    }

    const GLVersionInfo info = ParseGLVersionText(version.c_str());
    if (info.glesVersionNumber < 0 || info.fullVersion.size() < version.size())
        __builtin_trap();
    if (info.driverVersion != "n/a" && version.find(info.driverVersion) == std::string::npos)
        __builtin_trap();

    const bool found = ExtensionListHasName(extensions.c_str(), name.c_str());
    // Cross-check against a plain split of the list into words.
    bool expected = false;
    if (!name.empty() && name.find(' ') == std::string::npos)
    {
        size_t pos = 0;
        while (pos <= extensions.size() && !expected)
        {
            const size_t end = extensions.find(' ', pos);
            const std::string word = extensions.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            expected = word == name.c_str(); // the name ends at its first zero byte
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
    }
    if (name.find(' ') == std::string::npos && name.find('\0') == std::string::npos && found != expected)
        __builtin_trap();
    return 0;
}

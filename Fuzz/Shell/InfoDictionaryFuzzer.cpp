// Arbitrary bytes as the bundle's information dictionary and as its provisioning profile: the
// dictionary reader and the install-mode scan must refuse what they cannot read, without a crash,
// a hang or a read past the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Shell/ShellInfoDictionary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ShellSetInfoDictionaryLogFunction([](const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InfoDictionary dictionary;
    std::string error;
    // A refusal must say why.
    if (!ParseInfoDictionary(data, size, dictionary, error) && error.empty())
        __builtin_trap();
    const int32_t mode = InstallModeFromProfile(data, size);
    if (mode < kInstallModeUnknown || mode > kInstallModeEnterprise)
        __builtin_trap();
    return 0;
}

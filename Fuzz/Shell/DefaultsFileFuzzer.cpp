// Arbitrary bytes as the user defaults file and as the cloud store file. The first byte picks the
// reader (even: defaults, odd: cloud entries); what a reader accepts is written once and read back,
// and must come out the same. A refusal must say why.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Shell/DefaultsDocument.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    std::string error;
    if ((data[0] & 1) == 0)
    {
        DefaultsDictionary dictionary;
        if (!ParseDefaultsDictionary(text, length, dictionary, error))
        {
            if (error.empty())
                __builtin_trap();
            return 0;
        }
        const std::string written = WriteDefaultsDictionary(dictionary);
        DefaultsDictionary again;
        if (!ParseDefaultsDictionary(written.data(), written.size(), again, error) || WriteDefaultsDictionary(again) != written)
            __builtin_trap();
        return 0;
    }
    std::map<std::string, DefaultsDictionary> entries;
    if (!ParseDefaultsEntries(text, length, entries, error))
    {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const std::string written = WriteDefaultsEntries(entries);
    std::map<std::string, DefaultsDictionary> again;
    if (!ParseDefaultsEntries(written.data(), written.size(), again, error) || WriteDefaultsEntries(again) != written)
        __builtin_trap();
    return 0;
}

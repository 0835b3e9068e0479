// Arbitrary response header text and error text through the REST client's response parsing. The
// input up to its first NUL byte is the header block; what follows it is the error text (no NUL:
// no error). Nothing may crash; success means exactly the statuses 200 to 204.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Services/CloudWebService/RestClient.h"

using namespace TavixEngine::CloudWebService;

namespace
{
void WriteSeeds(const char* folder)
{
    // A NUL inside a literal: the literal's whole length.
    const auto whole = [](const auto& literal) { return std::string(literal, sizeof(literal) - 1); };
    const std::string seeds[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
        whole("Status: HTTP/1.1 404 Not Found\r\nETag: \"x\"\r\n\0Not Found"),
        whole("A: b\nHTTP/1.1 500 Oops\n\0" "503 Service Unavailable"),
    };
    WriteNumberedFuzzSeeds(folder, seeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(text, 0, size);
    const size_t headerLength = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size;
    const core::string headers(text, headerLength);
    std::string error;
    if (nul != nullptr)
        error.assign(text + headerLength + 1, size - headerLength - 1);
    WWWRestHeaderMap parsed;
    const int32_t status = WWWRestClient::ParseResponseText(headers, nul != nullptr ? error.c_str() : nullptr, parsed);
    for (const auto& [name, value] : parsed)
        for (char c : name)
            if (c >= 'a' && c <= 'z')
                std::abort();
    if (nul == nullptr && status == 0)
        std::abort(); // without an error the status is never 0
    return 0;
}

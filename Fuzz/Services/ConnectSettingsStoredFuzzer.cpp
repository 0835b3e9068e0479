// Arbitrary bytes read as the stored connect settings. The first byte's bits 0-1 choose the reader:
// the stream reader, the swapping stream reader, or the converting reader over the settings' own type
// tree (in either byte order). The rest is the stored data. Nothing may crash, and whatever was read
// must write back and read again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Services/TavixConnectSettings.h"

namespace
{
void WriteSeeds(const char* folder)
{
    TavixConnectSettings* settings = NewObject<TavixConnectSettings>();
    settings->m_Enabled = true;
    settings->m_TestMode = true;
    settings->m_TestEventUrl = "http://127.0.0.1:9/events";
    settings->analytics.m_TestConfigUrl = "http://127.0.0.1:9/config";
    settings->ads.m_IosGameId = "1234";
    const dynamic_array<uint8_t> bytes = FuzzWriteStoredForm(*settings);
    for (unsigned char mode = 0; mode < 4; ++mode)
        WriteFuzzSeedWithMode(folder, ("mode" + std::to_string(mode)).c_str(), mode, bytes.data(), bytes.size());
    DestroyAndFreeObject(settings);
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
    if (size == 0)
        return 0;
    static TypeTree* s_Tree = [] {
        TavixConnectSettings* settings = NewObject<TavixConnectSettings>();
        TypeTree* tree = new TypeTree(MemoryLabel::Test);
        FuzzBuildTypeTree(*settings, *tree);
        DestroyAndFreeObject(settings);
        return tree;
    }();
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(data + 1, data + size);
    TavixConnectSettings* read = NewObject<TavixConnectSettings>();
    FuzzReadByMode(*read, data[0], *s_Tree, bytes);
    const dynamic_array<uint8_t> written = FuzzWriteStoredForm(*read);
    TavixConnectSettings* again = NewObject<TavixConnectSettings>();
    FuzzReadStream<StreamReader>(*again, written);
    const dynamic_array<uint8_t> rewritten = FuzzWriteStoredForm(*again);
    if (rewritten.size() != written.size() || std::memcmp(rewritten.data(), written.data(), written.size()) != 0)
        std::abort();
    DestroyAndFreeObject(again);
    DestroyAndFreeObject(read);
    return 0;
}

// Arbitrary text as the shader strings a shader file carries: the first byte picks what the rest is
// read as: 0 a queue tag value, 1 a pass's tag pairs (lines "Name=Value"), 2 a keyword list, 3 property
// names (lines) set into a sheet, looked up and streamed.
#include <cstdint>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ShaderKeywords.h"
#include "Runtime/Materials/ShaderTags.h"

namespace
{
// The registries only ever grow (as in a running engine); start them afresh now and then so that a
// long run stays within memory. Nothing here keeps ids across inputs.
void BoundRegistries()
{
    if (ShaderKeywordRegistry::GetKeywordCount() >= 250 || FastPropertyNameRegistry::GetRegisteredCount() > 200000)
    {
        ShaderTagRegistry::StaticDestroy();
        ShaderTagRegistry::StaticInitialize();
        FastPropertyNameRegistry::StaticDestroy();
        FastPropertyNameRegistry::StaticInitialize();
        ClearLogMessageOnceSet();
    }
}

std::vector<core::string> Lines(const core::string& text)
{
    std::vector<core::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < 64)
    {
        size_t end = text.find('\n', start);
        if (end == core::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void FuzzTags(const core::string& text)
{
    ShaderTagMap tags;
    for (const core::string& line : Lines(text))
    {
        const size_t equals = line.find('=');
        const core::string name = line.substr(0, equals);
        const core::string value = equals == core::string::npos ? core::string() : line.substr(equals + 1);
        tags[ShaderTagRegistry::GetOrAddTag(name)] = ShaderTagRegistry::GetOrAddTag(value);
        int32_t queue = 0;
        ParseQueueStringForShader(value, "Fuzz", 0, queue);
    }
    const ShaderPassLightMode mode = ParseLightMode(tags);
    if (mode.lightMode < 0 || mode.lightMode >= kShaderLightModeCount || mode.flags > 3)
        __builtin_trap();
}

void FuzzKeywords(const core::string& text)
{
    ShaderKeywordSet set;
    ParseKeywordString(text, set);
    std::vector<core::string> names;
    KeywordSetToNames(set, names);
    core::string joined;
    JoinKeywordNames(names, joined);
    // The joined form is canonical: parsing it again gives the same set.
    ShaderKeywordSet again;
    ParseKeywordString(joined, again);
    if (!(again == set))
        __builtin_trap();
}

void FuzzSheet(const core::string& text)
{
    ShaderPropertySheet sheet(MemoryLabel::Test);
    ShaderPropertySheet context(MemoryLabel::Test);
    int i = 0;
    for (const core::string& line : Lines(text))
    {
        const FastPropertyName name = ShaderPropertyID(line.c_str());
        switch (i++ % 5)
        {
        case 0: sheet.SetFloat(name, kShaderPropSetGammaColor, static_cast<float>(i)); break;
        case 1: sheet.SetVector(name, Vector4f(1, 2, 3, 4), 0); break;
        case 2: sheet.AddTextureProperty(name, nullptr); break;
        case 3: sheet.SetArrayProperty(name, kShaderPropVector, nullptr, 16, static_cast<uint32_t>(line.size() * 97)); break;
        default: context.SetTextureFromID2D(name, 3, 4, 4, 0.25f, 0.25f); break;
        }
        uint64_t location = kShaderLocationStart;
        LookupShaderFloat(sheet, context, name, location);
        LookupShaderVector(sheet, context, name, location);
        LookupShaderMatrix(sheet, context, name, location);
        LookupShaderTextureOfDimension(sheet, context, name, 2, location);
    }
    std::vector<uint8_t> stream(sheet.ComputeSerializedSize());
    sheet.WriteSerialized(stream.data());
    ShaderPropertySheet read(MemoryLabel::Test);
    if (!read.ReadSerialized(stream.data(), stream.size()))
        __builtin_trap();
    // The same bytes cut short must be refused or read consistently, never overrun.
    read.ReadSerialized(stream.data(), stream.size() / 2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    if (size == 0 || size > 4096)
        return 0;
    BoundRegistries();
    const core::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] & 3)
    {
    case 0:
    {
        int32_t queue = 0;
        ParseQueueString(text, queue);
        break;
    }
    case 1: FuzzTags(text); break;
    case 2: FuzzKeywords(text); break;
    default: FuzzSheet(text); break;
    }
    return 0;
}

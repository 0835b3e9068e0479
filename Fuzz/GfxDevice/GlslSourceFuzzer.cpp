// Arbitrary text through the GLSL source handling of the GLES device: the stage splitter (define
// blocks with nesting, the shared remainder, trimming), the fragment precision patch, the attribute
// binding scan and the reflected-uniform name parser. The first byte picks the uniform's array size
// and GL type for the name parse; the rest is the text.
#include <cstdint>
#include <cstring>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/VertexAttributesGLES.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const core::string source(text, length);

    GlslStageTexts texts;
    SplitGlslStages(text, length, texts);
    // Every stage text is made of the input's bytes: never longer than the input twice over (the
    // shared text may precede each block once).
    for (const core::string* stage : {&texts.vertex, &texts.fragment, &texts.geometry, &texts.domain, &texts.hull})
    {
        if (stage->size() > 2 * length)
            __builtin_trap();
    }

    core::string remainder;
    const core::string blocks = ExtractDefineBlocks("VERTEX", source, &remainder);
    if (blocks.size() + remainder.size() > length)
        __builtin_trap();
    if (blocks.empty() && remainder != source && source.find("#ifdef VERTEX") == core::string::npos)
        __builtin_trap();

    const core::string patched = PatchGlslFragmentText(texts.fragment, 2, (selector & 1) != 0, (selector & 2) != 0);
    if (patched.size() < texts.fragment.size())
        __builtin_trap();

    GlslAttributeBinding bindings[kGLESVertexAttributeNameCount];
    int count = 0;
    bool tooMany = false;
    const uint32_t mask = ComputeGlslAttributeBindings(texts.vertex, 1 + (selector & 15), bindings, &count, &tooMany);
    for (int i = 0; i < count; ++i)
    {
        if (bindings[i].location < 0 || bindings[i].location >= 1 + (selector & 15) ||
            (mask & (1u << FindGLESVertexAttributeChannel(bindings[i].name))) == 0)
            __builtin_trap();
    }

    // The name parse takes the text up to its first zero byte, as GL hands names over.
    const std::string name(text, strnlen(text, length));
    static const uint32_t kTypes[4] = {0x1406, 0x8B52, 0x8B5C, 0x8B5E}; // float, vec4, mat4, sampler2D
    ReflectedUniformName parsed;
    if (ParseReflectedUniformName(name.c_str(), static_cast<int>(selector >> 2), kTypes[selector & 3], parsed))
    {
        if (parsed.name.empty() || parsed.name.size() > name.size() || parsed.arraySize < 0)
            __builtin_trap();
    }
    return 0;
}

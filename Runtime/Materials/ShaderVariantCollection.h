#pragma once

// A list of shader variants (shader, pass type, keywords) to warm up before gameplay needs them: the
// warm-up draws one invisible triangle with each, so the driver compiles every program first.
// Only what the warm-up uses is here. Main thread.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/Materials/ShaderKeywords.h"
#include "Runtime/Objects/PPtr.h"

class Shader;

class ShaderVariantCollection
{
public:
    explicit ShaderVariantCollection(MemoryLabel label = MemoryLabel::Shader) : m_Shaders(LabelAllocator<ShaderMap::value_type>(label)) {}

    struct ShaderVariant
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0; // the pass light mode (ShaderLightMode)
    };
    // Shaders by instance id (the order of their references), each with its variants in list order.
    using VariantList = dynamic_array<ShaderVariant>;
    using ShaderMap = std::map<int32_t, VariantList, std::less<int32_t>, LabelAllocator<std::pair<const int32_t, VariantList>>>;

    // Pass types above this one are not warmed up.
    static constexpr int32_t kMaxWarmUpPassType = 12;

    void Add(const Shader* shader, const ShaderVariant& variant);
    const ShaderMap& GetShaders() const { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Draws one zero-sized triangle per listed variant with the first pass of its pass type in the
    // first sub-shader within the global LOD limit, inside a frame (one is begun and ended only when
    // none is in progress), with the device matrices restored afterwards. Only the first call works;
    // nothing is drawn on the null device or in an invalid device state.
    void WarmUp();

private:
    ShaderMap m_Shaders;
    bool m_WarmedUp = false;
};

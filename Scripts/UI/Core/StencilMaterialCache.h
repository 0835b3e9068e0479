#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Material.h"

namespace TavixEngine::UI
{
// The material properties the UI shaders take their stencil and colour-write state from; the
// built-in UI shaders declare them under these names.
struct StencilProperties
{
    static constexpr const char* kStencilId = "_StencilId";
    static constexpr const char* kStencilOperation = "_StencilPass";
    static constexpr const char* kStencilComparison = "_StencilCompare";
    static constexpr const char* kStencilReadMask = "_StencilReadMask";
    static constexpr const char* kStencilWriteMask = "_StencilWriteMask";
    static constexpr const char* kColorWriteMask = "_ColorWriteMask";
    static constexpr const char* kAlphaClip = "_AlphaClip";
    static constexpr const char* kAlphaClipKeyword = "TAVIX_UI_ALPHA_CLIP";
};

// Engine values of the stencil state.
struct StencilState
{
    static constexpr int32_t kKeep = 0;
    static constexpr int32_t kZero = 1;
    static constexpr int32_t kReplace = 2;
    static constexpr int32_t kEqual = 3;
    static constexpr int32_t kAlways = 8;
    static constexpr int32_t kNoColor = 0;
    static constexpr int32_t kAllColors = 15;
    static constexpr int32_t kFullMask = 255;
};

class StencilMaterialEntry : public System::Object
{
    VORTAN_CLASS(StencilMaterialEntry, System::Object)

public:
    Material* baseMaterial = nullptr;
    Material* customMaterial = nullptr;
    int32_t referenceCount = 0;
    int32_t stencilId = 0;
    int32_t operation = StencilState::kKeep;
    int32_t comparison = StencilState::kAlways;
    int32_t readMask = 0;
    int32_t writeMask = 0;
    bool alphaClip = false;
    int32_t colorMask = 0;
};

// Stencil variants of materials, shared between every user and counted.
class StencilMaterialCache : public System::Object
{
    VORTAN_CLASS(StencilMaterialCache, System::Object)

public:
    using EntryList = System::Collections::Generic::List<StencilMaterialEntry*>;

    static Material* Acquire(Material* base, int32_t stencilId, int32_t operation, int32_t comparison, int32_t colorMask);
    static Material* Acquire(Material* base, int32_t stencilId, int32_t operation, int32_t comparison, int32_t colorMask,
                             int32_t readMask, int32_t writeMask);
    static void Release(Material* material);
    static void ReleaseAll();
    static EntryList* Entries();

    static inline EntryList* s_Entries = nullptr; // static data: the collector scans it
};

// Destroys engine objects the way the running player wants.
class DestroyUtil : public System::Object
{
    VORTAN_CLASS(DestroyUtil, System::Object)

public:
    static void DestroyObject(TavixEngine::Object* object);
    static void DestroyByMode(TavixEngine::Object* object);
};
} // namespace TavixEngine::UI

// The stored form of a sprite from arbitrary bytes. The first byte picks the reader (bits 0-1:
// stream, byte-swapped stream, converting reader under the class's type tree, the same with swapped
// bytes); with bit 2 the input overlays the first bytes of a valid stored sprite. The converting
// reader's tree is edited by the input first. Every sprite that reads is loaded with a texture, then
// its bounds, UV rectangles and UVs are taken, and its geometry is walked by its indices.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr size_t kOverlayBytes = 64;

struct Template
{
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    TypeTree tree{MemoryLabel::TempAlloc};
    Texture2D* texture = nullptr;
};
Template* g_Template = nullptr;

void MakeTemplate()
{
    g_Template = new Template();
    g_Template->texture = NewObject<Texture2D>();
    g_Template->texture->InitTexture(64, 32, kTexFormatRGBA32, 0);
    Sprite* sprite = NewObject<Sprite>();
    sprite->SetRect(Rectf(0, 0, 16, 8));
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    SpriteRenderData& rd = sprite->GetRenderData();
    rd.textureRect = Rectf(4, 4, 16, 8);
    rd.settingsRaw = 3 | (4u << SpriteRenderData::kPackingRotationShift);
    SharedSpriteRenderData& shared = *rd.GetOrCreateSharedData();
    const Vector3f corners[4] = {{0, 0, 0}, {16, 0, 0}, {16, 8, 0}, {0, 8, 0}};
    for (const Vector3f& corner : corners)
        shared.vertices.push_back(SpriteVertex{corner, Vector2f(0, 0)});
    for (uint16_t index : {0, 1, 2, 0, 2, 3})
        shared.indices.push_back(index);
    g_Template->bytes = FuzzWriteStoredForm(*sprite);
    FuzzBuildTypeTree(*sprite, g_Template->tree);
    DestroyAndFreeObject(sprite);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    MakeTemplate();
    if (const char* folder = FuzzSeedFolder())
    {
        std::vector<uint8_t> seed = {0};
        seed.insert(seed.end(), g_Template->bytes.begin(), g_Template->bytes.end());
        WriteFuzzSeed(folder, "stream", seed.data(), seed.size());
        seed[0] = 2;
        WriteFuzzSeed(folder, "converting", seed.data(), seed.size());
        seed = {4 | 1, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f};
        WriteFuzzSeed(folder, "overlay-swapped", seed.data(), seed.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int reader = data[0] & 3;
    const bool overlay = (data[0] & 4) != 0;
    FuzzInput input{data + 1, size - 1};

    Sprite* sprite = NewObject<Sprite>();
    FuzzReadStoredForm(*sprite, reader, overlay, input, g_Template->tree, g_Template->bytes, kOverlayBytes);
    sprite->GetRenderData().texture = g_Template->texture;
    sprite->OnAfterLoad(0);
    sprite->GetBounds(Vector2f(0.5f, -0.5f), true, false);
    sprite->GetPadding();
    sprite->GetOuterUV();
    sprite->GetInnerUV();
    sprite->GetRenderData().UpdateUVs(true, sprite->GetPivot(), sprite->GetRect());
    // A draw reads every vertex an index names: they must all exist.
    const SharedSpriteRenderData& shared = *sprite->GetRenderData().PeekSharedData();
    float sum = 0.0f;
    for (uint16_t index : shared.indices)
    {
        if (index >= shared.vertices.size())
            __builtin_trap();
        sum += shared.vertices[index].uv.x;
    }
    (void)sum;
    FuzzWriteStoredForm(*sprite);
    DestroyAndFreeObject(sprite);
    return 0;
}

// The stored forms of cube maps, cube-map arrays, 2D arrays and volumes from arbitrary bytes. The first
// byte picks the class (bits 0-1) and the reader (bits 2-3: stream, byte-swapped stream, converting
// reader under the class's type tree, the same with swapped bytes); with bit 4 the input overlays the
// first bytes of a valid stored object instead of being the whole stream. The converting reader's tree
// is edited by the input first. Every object that reads is loaded on a recording device (after-load
// mode from the second byte), its image extracted, mips rebuilt, uploaded again and written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
constexpr int kClassCount = 4;
constexpr size_t kOverlayBytes = 64;

Object* MakeObject(int kind)
{
    switch (kind)
    {
    case 0: return NewObject<Cubemap>();
    case 1: return NewObject<CubemapArray>();
    case 2: return NewObject<Texture2DArray>();
    default: return NewObject<Texture3D>();
    }
}

// A small valid object of each class, with mips.
Object* MakeTemplateObject(int kind)
{
    Object* object = MakeObject(kind);
    switch (kind)
    {
    case 0: static_cast<Cubemap*>(object)->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask); break;
    case 1: static_cast<CubemapArray*>(object)->InitTexture(4, 4, 2, kTexFormatRGB24, true); break;
    case 2: static_cast<Texture2DArray*>(object)->InitTexture(4, 2, 3, kTexFormatRGBA32, true); break;
    default: static_cast<Texture3D*>(object)->InitTexture(4, 2, 2, kTexFormatAlpha8, true); break;
    }
    return object;
}

struct Template
{
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    TypeTree tree{MemoryLabel::TempAlloc};
};
std::vector<Template>* g_Templates = nullptr;

void MakeTemplates()
{
    g_Templates = new std::vector<Template>(kClassCount);
    for (int kind = 0; kind < kClassCount; ++kind)
    {
        Object* object = MakeTemplateObject(kind);
        Template& entry = (*g_Templates)[kind];
        entry.bytes = FuzzWriteStoredForm(*object);
        FuzzBuildTypeTree(*object, entry.tree);
        DestroyAndFreeObject(object);
    }
}

RecordingTextureBridge& Bridge()
{
    static RecordingTextureBridge* bridge = new RecordingTextureBridge();
    return *bridge;
}

void Use(Object& object, unsigned afterLoadMode)
{
    Texture& texture = static_cast<Texture&>(object);
    texture.OnAfterLoad(afterLoadMode);
    OwnedImage image(3, 3, kTexFormatRGBA32);
    texture.ExtractImage(image, kImageBlitCopy, true, 0);
    if (Cubemap* cube = DynamicObjectCast<Cubemap>(&object))
        cube->Apply(true, false);
    else if (CubemapArray* cubes = DynamicObjectCast<CubemapArray>(&object))
        cubes->Apply(true);
    else if (Texture2DArray* array = DynamicObjectCast<Texture2DArray>(&object))
        array->Apply(true);
    else if (Texture3D* volume = DynamicObjectCast<Texture3D>(&object))
    {
        const ColorRGBAf colors[4] = {};
        volume->SetPixels(4, colors, 1);
        volume->Apply(true);
    }
    texture.UnloadFromGfxDevice(true);
    FuzzWriteStoredForm(object);
    Bridge().uploads.clear();
    Bridge().params.clear();
    Bridge().deleted.clear();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    Bridge();
    MakeTemplates();
    if (const char* folder = FuzzSeedFolder())
    {
        const char* names[kClassCount] = {"cubemap", "cubemap-array", "array", "volume"};
        for (int kind = 0; kind < kClassCount; ++kind)
        {
            std::vector<uint8_t> seed = {static_cast<uint8_t>(kind), 1};
            const dynamic_array<uint8_t>& bytes = (*g_Templates)[kind].bytes;
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            WriteFuzzSeed(folder, names[kind], seed.data(), seed.size());
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int kind = data[0] & 3;
    const int reader = (data[0] >> 2) & 3;
    const bool overlay = (data[0] & 0x10) != 0;
    const unsigned afterLoadMode = data[1];
    FuzzInput input{data + 2, size - 2};
    const Template& entry = (*g_Templates)[kind];

    Object* object = MakeObject(kind);
    FuzzReadStoredForm(*object, reader, overlay, input, entry.tree, entry.bytes, kOverlayBytes);
    Use(*object, afterLoadMode);
    DestroyAndFreeObject(object);
    return 0;
}

// The GUI text element's and the text mesh's stored forms from arbitrary bytes, then what each does
// with what it read: the GUI text draws on a recording device and answers its screen rectangle, the
// text mesh rebuilds its mesh. The first byte picks: bit 0 the class (0 GUIText, 1 TextMesh); bits 1-2
// the reader (0 stream, 1 swapped stream, 2 the converting reader under the class's tree edited by the
// input, 3 the same swapped); bit 3 the rest laid over a well-formed record instead of standing alone;
// bit 4 the package's font in place of whatever the record names.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "Fuzz/Common/CPUBufferGfxDevice.h"
#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzStoredForms.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
using TextRendering::Font;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr size_t kOverlayBytes = 96;
// After-load without the script notification: the fuzzer runs no scripts.
constexpr unsigned kAfterLoadMode = 2;
constexpr int kDynamicFontSize = 16;
const Rectf kCameraRect(0.0f, 0.0f, 64.0f, 64.0f);

struct Templates
{
    TypeTree guiTextTree{MemoryLabel::TempAlloc};
    TypeTree textMeshTree{MemoryLabel::TempAlloc};
    dynamic_array<uint8_t> guiTextBytes{MemoryLabel::TempAlloc};
    dynamic_array<uint8_t> textMeshBytes{MemoryLabel::TempAlloc};
};
Templates* g_Templates = nullptr;
Font* g_Font = nullptr;

void MakeFont()
{
    std::ifstream in(kFontFile, std::ios::binary);
    const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    g_Font = NewObject<Font>();
    g_Font->Reset();
    g_Font->SetFontSize(kDynamicFontSize);
    TextRendering::FontImpl& impl = g_Font->Impl();
    impl.m_ConvertCase = TextRendering::kDynamicFont;
    impl.m_FontNames.push_back(core::string("Fuzz"));
    impl.m_FontData.assign(reinterpret_cast<const uint8_t*>(file.data()), reinterpret_cast<const uint8_t*>(file.data()) + file.size());
    g_Font->SetTexture(PPtr<Texture>(NewObject<Texture2D>()));
    g_Font->OnAfterLoad(kAfterLoadMode);
    g_Font->SetMaterial(PPtr<Material>(Material::CreateMaterial(nullptr, 0)));
}

GUIText* MakeGUIText()
{
    GUIText* text = NewObject<GUIText>();
    text->Reset();
    text->SetText("Score: <b>12</b>\tof 20\nnext");
    text->SetAnchor(4);
    text->SetAlignment(1);
    text->SetFont(PPtr<Font>(g_Font));
    return text;
}

TextMesh* MakeTextMesh()
{
    TextMesh* mesh = NewObject<TextMesh>();
    mesh->Reset();
    mesh->SetText("Hello\n<color=red>world</color>");
    mesh->SetAnchor(8);
    mesh->SetAlignment(2);
    mesh->SetCharacterSize(0.5f);
    mesh->SetFont(PPtr<Font>(g_Font));
    return mesh;
}

void MakeTemplates()
{
    g_Templates = new Templates();
    GUIText* text = MakeGUIText();
    g_Templates->guiTextBytes = FuzzWriteStoredForm(*text);
    FuzzBuildTypeTree(*text, g_Templates->guiTextTree);
    DestroyAndFreeObject(text);
    TextMesh* mesh = MakeTextMesh();
    g_Templates->textMeshBytes = FuzzWriteStoredForm(*mesh);
    FuzzBuildTypeTree(*mesh, g_Templates->textMeshTree);
    DestroyAndFreeObject(mesh);
}

void WriteSeeds(const char* folder)
{
    const struct
    {
        const char* name;
        uint8_t mode;
        const dynamic_array<uint8_t>& bytes;
    } seeds[] = {{"guitext-stream", 0 | (1 << 4), g_Templates->guiTextBytes},
                 {"guitext-converted", 0 | (2 << 1), g_Templates->guiTextBytes},
                 {"textmesh-stream", 1 | (1 << 4), g_Templates->textMeshBytes},
                 {"textmesh-swapped", 1 | (1 << 1), g_Templates->textMeshBytes},
                 {"textmesh-converted", 1 | (2 << 1) | (1 << 4), g_Templates->textMeshBytes}};
    for (const auto& seed : seeds)
        WriteFuzzSeedWithMode(folder, seed.name, seed.mode, seed.bytes.data(), seed.bytes.size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    static CPUBufferDevice device;
    device.CreateBackBuffer(64, 64);
    SetGfxDevice(&device);
    CreateSharedPassContext();
    MakeFont();
    MakeTemplates();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t selector = data[0];
    const bool isTextMesh = (selector & 1) != 0;
    const int reader = (selector >> 1) & 3;
    const bool overlay = (selector & (1 << 3)) != 0;
    const bool packageFont = (selector & (1 << 4)) != 0;
    const FuzzInput input{data + 1, size - 1};
    if (isTextMesh)
    {
        TextMesh* mesh = NewObject<TextMesh>();
        mesh->Reset();
        FuzzReadStoredForm(*mesh, reader, overlay, input, g_Templates->textMeshTree, g_Templates->textMeshBytes, kOverlayBytes);
        if (packageFont)
            mesh->SetFont(PPtr<Font>(g_Font));
        mesh->ApplyToMesh();
        if (Mesh* built = mesh->GetMeshIfCreated())
            (void)built->GetLocalAABB();
        (void)FuzzWriteStoredForm(*mesh);
        DestroyAndFreeObject(mesh);
    }
    else
    {
        GUIText* text = NewObject<GUIText>();
        text->Reset();
        FuzzReadStoredForm(*text, reader, overlay, input, g_Templates->guiTextTree, g_Templates->guiTextBytes, kOverlayBytes);
        if (packageFont)
            text->SetFont(PPtr<Font>(g_Font));
        text->RenderGUIElement(kCameraRect, *g_SharedPassContext);
        (void)text->GetScreenRect(kCameraRect);
        (void)FuzzWriteStoredForm(*text);
        DestroyAndFreeObject(text);
    }
    // Every input starts from an empty cache, as the frame's release would leave it.
    TextRendering::FlushTextMeshGenerators();
    return 0;
}

/*
 * Gives each text component a mesh of its own and hands it to the MeshRenderer on the same game
 * object. A rebuild asks the shared generator cache for laid-out text and copies the result
 * through a matrix holding anchor, alignment, scale and depth offset, leaving the cached mesh as
 * it was. Loading connects renderer and material first and fills the mesh second. The setters only
 * store values, so a change shows after the next rebuild. A depth counter and a pending flag,
 * common to all text meshes, keep a full refresh from starting inside a running rebuild.
 */
#include "Runtime/Text/TextMesh.h"

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Text/UTF16String.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
TAVIX_IMPLEMENT_OBJECT(TextMesh, 102, .classNamespace = "TextRenderingPrivate", .initialize = &TextMesh::InitializeClass)

namespace
{
constexpr unsigned kTextMeshHideFlags = 61;
// A rebuild can grow a font texture and so ask for all text meshes again: such a request waits until
// the outermost rebuild is done, and the passes it causes are bounded.
constexpr int kMaxRefreshPasses = 4;
// Counts the ApplyToMesh and ApplyToAllTextMeshes calls in progress. Above zero, a request for a
// full refresh is only noted in s_RefreshPending.
int s_RebuildDepth = 0;
bool s_RefreshPending = false;

MeshRenderer* RendererOf(const GameObject* gameObject)
{
    return gameObject != nullptr ? gameObject->GetComponent<MeshRenderer>() : nullptr;
}
} // namespace

void TextMesh::InitializeClass()
{
    if (EngineMessages::OnDidAddComponent.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void TextMesh::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<TextMesh>(), EngineMessages::OnDidAddComponent, &OnDidAddComponentHandler,
                             EngineMessages::OnDidAddComponent.parameterType);
}

void TextMesh::OnDidAddComponentHandler(Tavix::Component* receiver, int, MessageData*)
{
    // The cast holds because the handler is registered for TextMesh's own type. This links mesh
    // and material only; the quads come from ApplyToMesh.
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    SetupMeshRenderer();
    ApplyToMesh();
}

void TextMesh::CleanupBeforeDestroy()
{
    // The renderer hears its mesh go and draws nothing.
    if (m_Mesh != nullptr)
    {
        DestroyAndFreeObject(m_Mesh);
        m_Mesh = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

TextRendering::Font* TextMesh::GetFont() const
{
    if (TextRendering::Font* font = m_Font)
        return font;
    // Kept by id: a built-in font destroyed since is looked up again rather than reused.
    static int32_t s_BuiltinFont = 0;
    if (TextRendering::Font* kept = PPtr<TextRendering::Font>(s_BuiltinFont))
        return kept;
    TextRendering::Font* builtin = TextRendering::GetBuiltinFont();
    // A failed lookup stores id 0, so the next call asks again.
    s_BuiltinFont = builtin != nullptr ? builtin->GetInstanceID() : 0;
    return builtin;
}

Mesh* TextMesh::GetOrCreateMesh()
{
    if (m_Mesh == nullptr)
    {
        // m_Mesh is the owning pointer: CleanupBeforeDestroy frees the mesh, and the renderer is
        // given only its instance id.
        m_Mesh = NewObject<Mesh>(MemoryLabel::BaseObject);
        m_Mesh->Reset();
        m_Mesh->OnAfterLoad(kAfterLoadCreated);
        m_Mesh->SetHideFlags(kTextMeshHideFlags);
    }
    return m_Mesh;
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    MeshRenderer* renderer = RendererOf(gameObject);
    if (renderer == nullptr)
        return;
    renderer->SetSharedMeshID(GetOrCreateMesh()->GetInstanceID());
    // Fills the first slot only if it exists and its material does not resolve: an assigned
    // material stays, and a renderer without slots gets none.
    if (renderer->GetMaterialCount() > 0 && static_cast<Material*>(renderer->GetMaterial(0)) == nullptr)
    {
        if (const TextRendering::Font* font = GetFont())
            renderer->SetMaterial(font->GetMaterial(), 0);
    }
}

// 1-2. The generator of the text, without pixel correction. 3. Its origin by anchor, shifted by the
// alignment. 4-5. Copied through translation (origin, offset) x scale (s, -s, s), which turns the
// generator's y-down quads upright, with the bounds through the same matrix. 6. Into the renderer.
void TextMesh::ApplyToMesh()
{
    ++s_RebuildDepth;
    RebuildMesh();
    --s_RebuildDepth;
    if (s_RebuildDepth == 0 && s_RefreshPending)
        ApplyToAllTextMeshes();
}

void TextMesh::RebuildMesh()
{
    Mesh* mesh = GetOrCreateMesh();
    TextRendering::Font* font = GetFont();
    const UTF16String units(m_Text.c_str(), MemoryLabel::UTF16String);
    // The wrap width of 0 turns wrapping off. The generator belongs to the cache, which may free
    // it later, so its data is copied below and the pointer is not kept.
    TextRendering::TextMeshGenerator* generator = TextRendering::GetTextMeshGenerator(
        units.GetText(), units.GetLength(), font, m_Anchor, m_Alignment, m_RichText, false, m_Color, m_FontSize, 0.0f, m_TabSize,
        m_LineSpacing, 1.0f, m_FontStyle);
    const Mesh* source = generator->GetMesh();
    // Without a font or a source mesh the old quads are cleared, so that outdated text does not
    // stay visible.
    if (source == nullptr || font == nullptr)
        mesh->Clear(true);
    else
    {
        const float width = generator->GetRect().width;
        const float height = generator->GetRect().height;
        // The negative width and doubled height make TextOrigin return the offset that puts the
        // anchor at the object's origin: x is 0, -width/2 or -width by column, y is 0, height/2 or
        // height by row. A 100 by 40 text anchored in the middle gets (-50, 20); once flipped it
        // runs from 20 down to -20, before scaling.
        Vector2f origin = TextRendering::TextOrigin(*generator, Rectf(0.0f, 0.0f, -width, 2.0f * height));
        // Centred lines lie around x = 0 and right-aligned ones end there, so their left edge is
        // first brought back to 0. In the example, centred lines get -50 + 50 = 0 and span -50 to
        // 50.
        if (m_Alignment == 1)
            origin.x += width * 0.5f;
        else if (m_Alignment == 2)
            origin.x += width;
        const float s = font->Impl().m_PixelScale * m_CharacterSize;
        Matrix4x4f translation, scale;
        translation.SetTranslate(Vector3f(origin.x * s, origin.y * s, m_OffsetZ));
        scale.SetScale(Vector3f(s, -s, s));
        // The scale acts first and the translation second, which is why the origin was multiplied
        // by s beforehand; m_OffsetZ stays unscaled.
        const Matrix4x4f matrix = translation * scale;
        mesh->CopyTransformed(*source, matrix);
        mesh->SetLocalAABB(TransformAABBAffine(source->GetLocalAABB(), matrix));
    }
    if (MeshRenderer* renderer = RendererOf(GetGameObjectPtr()))
        renderer->SetSharedMeshID(mesh->GetInstanceID());
}

void TextMesh::ApplyToAllTextMeshes()
{
    if (s_RebuildDepth > 0)
    {
        s_RefreshPending = true;
        return;
    }
    // Finding them scans every object.
    if (s_Alive.load(std::memory_order_relaxed) == 0)
        return;
    ++s_RebuildDepth;
    // The first pass always runs, and another follows only if a rebuild raised the flag again:
    // passes 0 to 3 at most. A request still open after that is dropped below.
    for (int pass = 0; pass == 0 || (s_RefreshPending && pass < kMaxRefreshPasses); ++pass)
    {
        // Cleared before the pass, so that a request made during it reaches the loop condition.
        s_RefreshPending = false;
        dynamic_array<Object*> meshes(MemoryLabel::TempAlloc);
        Object::FindObjectsOfType(TypeOf<TextMesh>(), meshes, false);
        for (Object* object : meshes)
            static_cast<TextMesh*>(object)->RebuildMesh();
    }
    s_RefreshPending = false;
    --s_RebuildDepth;
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    // One sequence serves reading and writing, so moving a call changes the stored order for both.
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_Text, "m_Text");
    TransferAlign(transfer);
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    TransferAlign(transfer);
    transfer.Transfer(m_Font, "m_Font");
    StoredColorRGBA color;
    color.color = m_Color;
    transfer.Transfer(color, "m_Color");
    // Only a read may change the component; a write leaves m_Color alone.
    if constexpr (kIsReadTransfer<TransferFunction>)
        m_Color = color.color;
}

TAVIX_IMPLEMENT_TRANSFER(TextMesh)
TAVIX_IMPLEMENT_JSON_TRANSFER(TextMesh)
} // namespace TextRenderingPrivate

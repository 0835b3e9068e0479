#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;
class MessageDispatchTable;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
// Text in the scene: a private mesh copied from the cached text mesh of its text and settings, scaled
// by the font's pixel scale and the character size, mirrored to y up, and handed to the game object's
// mesh renderer. No per-frame work: rebuilt after load, when a component is added and when glyphs move
// in a font texture. Main thread.
class TextMesh : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(TextMesh, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(TextMesh)

public:
    static constexpr int kClassVersion = 3;

    TextMesh(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode)
    {
        s_Alive.fetch_add(1, std::memory_order_relaxed);
    }
    ~TextMesh() override { s_Alive.fetch_sub(1, std::memory_order_relaxed); }

    // The "OnDidAddComponent" handler.
    static void InitializeClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    void Reset() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CleanupBeforeDestroy() override;

    // m_Font, else the built-in font; null when neither resolves.
    TextRendering::Font* GetFont() const;
    // Made on first call (a hidden run-time mesh) and owned until the component is destroyed.
    Mesh* GetOrCreateMesh();
    // The mesh into the mesh renderer and, when its first material is missing, the font's material.
    void SetupMeshRenderer();
    // Copies the generator's mesh for the current text and settings into the component's mesh.
    void ApplyToMesh();
    // Every live text mesh rebuilt (the glyphs of a font texture moved); asked during a rebuild, it
    // runs once that rebuild is done.
    static void ApplyToAllTextMeshes();

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }
    PPtr<TextRendering::Font> GetFontReference() const { return m_Font; }
    void SetFont(PPtr<TextRendering::Font> font) { m_Font = font; }
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float value) { m_OffsetZ = value; }
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int value) { m_Alignment = int16_t(value); }
    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int value) { m_Anchor = int16_t(value); }
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float value) { m_CharacterSize = value; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float value) { m_TabSize = value; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int value) { m_FontSize = value; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int value) { m_FontStyle = value; }
    ColorRGBA32 GetColor() const { return m_Color; }
    void SetColor(ColorRGBA32 value) { m_Color = value; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool value) { m_RichText = value; }
    // The mesh if made, else null (no mesh is made).
    Mesh* GetMeshIfCreated() const { return m_Mesh; }

private:
    // Text meshes made and not yet freed, on any thread: with none, a rebuild of all of them has
    // nothing to look for.
    static inline std::atomic<int32_t> s_Alive{0};

    static void OnDidAddComponentHandler(Tavix::Component* receiver, int, struct MessageData*);
    void RebuildMesh();

    core::string m_Text;
    PPtr<TextRendering::Font> m_Font;
    float m_OffsetZ = 0.0f;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32::white;
    bool m_RichText = true;
    Mesh* m_Mesh = nullptr;
};
} // namespace TextRenderingPrivate

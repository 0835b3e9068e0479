#include "Runtime/Textures/LowerResBlitTexture.h"

#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"

// The class list gives the blit texture no ClassID: 361 is used by no other class (see the class
// registration list).
TAVIX_IMPLEMENT_OBJECT(LowerResBlitTexture, 361)

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    // Texture's clean-up would free the id, which the display layer still names.
    NamedObject::CleanupBeforeDestroy();
    UnregisterTextureID(m_TexID, this);
    if (m_TexID != 0)
    {
        if (TextureDeviceBridge* bridge = GetTextureDeviceBridge())
            bridge->UnregisterNativeTexture(m_TexID);
    }
}

void LowerResBlitTexture::SetSize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    m_TexelSize = Vector2f(width > 0 ? 1.0f / static_cast<float>(width) : 1.0f, height > 0 ? 1.0f / static_cast<float>(height) : 1.0f);
}

LowerResBlitTexture* CreateLowerResBlitTexture()
{
    LowerResBlitTexture* texture = NewObject<LowerResBlitTexture>(MemoryLabel::BaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->OnAfterLoad(kAfterLoadCreated);
    return texture;
}

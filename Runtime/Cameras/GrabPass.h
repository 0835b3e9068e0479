#pragma once

// Grab passes: a pass that draws nothing but copies what the camera has rendered so far into a
// temporary texture and publishes it as a texture property, so later passes can sample the scene
// behind the object. The default name "_GrabTexture" grabs anew at every grab pass; a name of its
// own is grabbed once and shared until the camera finishes (ReleaseGrabTextures). Main thread, or
// the thread that renders the camera.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

class Camera;
class RenderTexture;
struct ShaderPassContext;
namespace ShadeForm
{
class Pass;
}

// The temporary texture's name, shown in the pool's listings.
inline constexpr const char* kGrabTextureObjectName = "GrabPass Temp";

// One prepared grab of a render loop: the texture property, the surface the copy goes to, the copy
// rectangle (already clipped to the texture) and the record's flags.
class GrabPassRecord : public ShaderPropertySheet
{
public:
    enum Flags : uint32_t
    {
        kDefaultName = 1 << 0,
        // Copied already, or a shared named texture an earlier pass grabs.
        kCopied = 1 << 1,
    };

    explicit GrabPassRecord(MemoryLabel label) : ShaderPropertySheet(label) {}

    RenderSurfaceHandle colorSurface = nullptr;
    RectInt rect{};
    uint32_t flags = 0;
};

// The grabs a forward loop prepared before drawing, by grab name id; one per camera render.
class GrabPassMap
{
public:
    explicit GrabPassMap(MemoryLabel label);
    ~GrabPassMap();
    GrabPassMap(const GrabPassMap&) = delete;
    GrabPassMap& operator=(const GrabPassMap&) = delete;

    GrabPassRecord* Find(int32_t nameId) const;
    MemoryLabel GetLabel() const { return m_Label; }
    size_t GetSize() const { return m_Records.size(); }

private:
    friend bool PrepareGrabPass(GrabPassMap& map, const ShadeForm::Pass& pass, Camera* camera, ShaderPassContext& context);
    using Records = std::map<int32_t, GrabPassRecord*, std::less<int32_t>, LabelAllocator<std::pair<const int32_t, GrabPassRecord*>>>;
    MemoryLabel m_Label;
    Records m_Records;
};

// The id of "_GrabTexture".
FastPropertyName GetDefaultGrabTextureName();

// The rectangle a grab copies: the whole active render texture, else the camera's pixel rectangle.
RectInt GetGrabSize(const Camera& camera);
// The texture for a grab under name (see the file comment); null when the pool gives none.
RenderTexture* GetGrabTexture(Camera& camera, FastPropertyName name, bool isDefaultName, bool copyNow, bool& reused);
// The direct form: grabs for the current camera now and publishes into the context's sheet.
// nameId -1 is the default name.
void ApplyGrabPass(int32_t nameId, ShaderPassContext& context);
// Prepares a grab the forward loop will meet (copied later, by ApplyPreparedGrabPass) and publishes
// its texture into the context's sheet. False when no texture with a colour surface could be had.
bool PrepareGrabPass(GrabPassMap& map, const ShadeForm::Pass& pass, Camera* camera, ShaderPassContext& context);
void ApplyPreparedGrabPass(int32_t nameId, ShaderPassContext& context, const GrabPassMap& map);
// The camera has finished: every grab texture goes back to the pool.
void ReleaseGrabTextures();
// Forgets every grab texture without releasing it (start-up).
void ResetGrabTextures();
// Installs the two apply forms into pass application (ShadeForm::Pass::ApplyPass).
void InstallGrabPassHandlers();
void UninstallGrabPassHandlers();

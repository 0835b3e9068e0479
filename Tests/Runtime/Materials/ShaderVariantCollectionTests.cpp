// The warm-up on devices that cannot draw it: the null device, an invalid device state, storage
// without a chunk. Only the frame bracket reaches the device; the collection still counts as warm.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Materials/ShaderVariantCollection.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// A recording device whose renderer and state validity are chosen by the test. It logs the frame
// calls and the state query by name, so their order can be compared.
class WarmUpDevice : public RecordingGfxDevice
{
public:
    WarmUpDevice(GfxDeviceRenderer renderer, bool validState) : m_Valid(validState) { m_Renderer = renderer; }
    bool IsValidState() override
    {
        Record("IsValidState");
        return m_Valid;
    }
    void BeginFrame() override
    {
        Record("BeginFrame");
        // The flag is kept along with the record, because the test asks at the end whether a frame
        // is still open.
        m_InsideFrame = 1;
    }
    void EndFrame() override
    {
        Record("EndFrame");
        m_InsideFrame = 0;
    }

private:
    bool m_Valid;
};
} // namespace

TEST(ShaderVariantCollection, DevicesThatCannotDrawGetOnlyTheFrameBracket)
{
    Shader* shader = NewObject<Shader>();
    shader->SetName("Tests/WarmUp");
    // Each row gives a device and the exact calls expected from it. The first two stop after the
    // state query, while the third gets as far as asking for the dynamic vertex storage.
    const struct
    {
        const char* what;
        GfxDeviceRenderer renderer;
        bool valid;
        std::vector<std::string> calls;
    } cases[] = {
        {"null device", kGfxRendererNull, true, {"BeginFrame", "IsValidState", "EndFrame"}},
        {"invalid state", kGfxRendererOpenGLES3x, false, {"BeginFrame", "IsValidState", "EndFrame"}},
        // The recording storage has no chunk to give: nothing drawn.
        {"no chunk", kGfxRendererOpenGLES3x, true, {"BeginFrame", "IsValidState", "CreateDynamicVBO", "EndFrame"}},
    };
    for (const auto& c : cases)
    {
        // A new device for each case starts with an empty call list.
        WarmUpDevice device(c.renderer, c.valid);
        SetGfxDevice(&device);
        Matrix4x4f world = Matrix4x4f::identity;
        // The 3 marks this matrix, so the check after the warm-up can tell whether the world
        // matrix was left as it was.
        world.Get(0, 3) = 3.0f;
        device.SetWorldMatrix(world);
        ShaderVariantCollection collection;
        ShaderVariantCollection::ShaderVariant variant;
        variant.passType = kShaderLightModeAlways;
        collection.Add(shader, variant);
        collection.WarmUp();
        EXPECT_TRUE(collection.IsWarmedUp()) << c.what;
        EXPECT_EQ(device.calls, c.calls) << c.what;
        EXPECT_FALSE(device.IsInsideFrame()) << c.what;
        EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 3.0f) << c.what;
        // The device is a local object of this loop pass, so the global pointer must be cleared
        // before it goes out of scope.
        SetGfxDevice(nullptr);
    }
    // All cases share the shader, so it is destroyed after the last collection that lists it is
    // gone.
    DestroyAndFreeObject(shader);
}

// Compute buffers from scripts on the real GLES device (llvmpipe): construction checks, uploads read
// back from the device, disposal and the collector's path, counters, and binding into a material.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/Materials/ComputeBuffer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Vortan/InternalCalls/MaterialBindings.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/ComputeBuffer.h"
#include "Scripts/EngineApi/Material.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/ComputeGLESFixture.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
::ComputeBuffer* NativeOf(Api::ComputeBuffer* buffer)
{
    // The script object stores an untyped pointer, which is null after Release, so the result may
    // be used only while the buffer is live.
    return static_cast<::ComputeBuffer*>(buffer->nativePtr);
}

System::ArrayOf<int32_t>* Ints(std::initializer_list<int32_t> values)
{
    System::ArrayOf<int32_t>* array = System::ArrayOf<int32_t>::New(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (int32_t value : values)
        (*array)[i++] = value;
    return array;
}

// The device at the context level that has compute buffers.
class ComputeBufferApiTest : public ComputeGLESTest
{
protected:
    void TearDown() override
    {
        // Buffers are released before the base fixture is torn down, while the device is still
        // there. A buffer that a test has released itself may stay in the list, since a second
        // release finds nothing to free.
        for (Api::ComputeBuffer* buffer : m_Buffers)
            buffer->Release();
        ComputeGLESTest::TearDown();
    }
    Api::ComputeBuffer* Make(int32_t count, int32_t stride, int32_t type = 0)
    {
        // The constructor runs before the list grows, so one that raises leaves no entry behind.
        m_Buffers.push_back(VortanNew<Api::ComputeBuffer>(count, stride, type));
        return m_Buffers.back();
    }
    std::vector<int32_t> Read(Api::ComputeBuffer* buffer, size_t count)
    {
        std::vector<int32_t> values(count);
        // Reads from the device by buffer id and not from any script-side copy, so a match proves
        // the upload arrived. The size is in bytes, 16 for four values, and the count must not
        // exceed what the buffer holds.
        Device().GetComputeBufferData(NativeOf(buffer)->GetBufferID(), values.data(), count * sizeof(int32_t));
        return values;
    }

    std::vector<Api::ComputeBuffer*> m_Buffers;
};
} // namespace

TEST_F(ComputeBufferApiTest, ConstructionRefusesCountsAndStridesTheScriptLayerChecks)
{
    EXPECT_EQ(Raised([] { VortanNew<Api::ComputeBuffer>(0, 4); }),
              "System.ArgumentException: Attempting to create a zero length compute buffer");
    EXPECT_EQ(Raised([] { VortanNew<Api::ComputeBuffer>(-3, 4); }),
              "System.ArgumentException: Attempting to create a zero length compute buffer");
    // The count is valid here, so the message can only come from the stride check.
    EXPECT_EQ(Raised([] { VortanNew<Api::ComputeBuffer>(4, -1); }),
              "System.ArgumentException: Attempting to create a compute buffer with a negative stride");

    // A zero stride passes the script layer; the engine refuses it, and a byte size past 2^31 - 1
    // (65536 x 32768 is 2^31), with an argument exception before any native buffer exists.
    EXPECT_EQ(Raised([] { VortanNew<Api::ComputeBuffer>(1, 0); }), "System.ArgumentException: ComputeBuffer stride (0) must be greater than 0");
    EXPECT_EQ(Raised([] { VortanNew<Api::ComputeBuffer>(65536, 32768); }),
              "System.ArgumentException: ComputeBuffer of 65536 elements of 32768 bytes is larger than 2147483647 bytes");

    // The type is passed through to the native buffer together with the count, which the checks
    // below read from the native side.
    Api::ComputeBuffer* buffer = Make(8, 4, kComputeBufferAppend);
    EXPECT_NE(NativeOf(buffer)->GetBufferID(), 0u);
    EXPECT_EQ(NativeOf(buffer)->GetCount(), 8u);
    EXPECT_EQ(NativeOf(buffer)->GetType(), static_cast<uint32_t>(kComputeBufferAppend));
}

TEST_F(ComputeBufferApiTest, SetDataUploadsTheArrayAndRefusesWhatItCannotServe)
{
    // Four elements of four bytes match int32_t, so each array element fills one buffer element.
    Api::ComputeBuffer* buffer = Make(4, 4);
    buffer->SetData(Ints({1, 2, 3, 4}));
    EXPECT_EQ(Read(buffer, 4), (std::vector<int32_t>{1, 2, 3, 4}));

    // A shorter array updates its own elements only; a longer one is cut to the buffer.
    buffer->SetData(Ints({9}));
    EXPECT_EQ(Read(buffer, 4), (std::vector<int32_t>{9, 2, 3, 4}));
    // Six values go to a buffer of four: 100 and 101 are dropped without an exception.
    buffer->SetData(Ints({5, 6, 7, 8, 100, 101}));
    EXPECT_EQ(Read(buffer, 4), (std::vector<int32_t>{5, 6, 7, 8}));

    // An element size larger than the array's own elements would read past the array: refused.
    EXPECT_EQ(RaisedBy([&] { buffer->InternalSetData(Ints({1, 1}), 8); }), "System.ArgumentException");
    // Two elements of 8 bytes would need 16 bytes from an array that holds 8. The refusal comes
    // before any upload, so the previous contents are still there.
    EXPECT_EQ(Read(buffer, 4), (std::vector<int32_t>{5, 6, 7, 8}));
    EXPECT_EQ(RaisedBy([&] { buffer->SetData(nullptr); }), "System.NullReferenceException");
}

TEST_F(ComputeBufferApiTest, DisposalFreesOnceAndTheCollectorPathOnlyWarns)
{
    // Made without Make(), because this test disposes of the buffer itself.
    Api::ComputeBuffer* buffer = VortanNew<Api::ComputeBuffer>(4, 4, 0);
    buffer->Dispose();
    EXPECT_EQ(buffer->nativePtr, nullptr);
    buffer->Release(); // the second release finds nothing to free
    EXPECT_EQ(buffer->nativePtr, nullptr);
    // A disposed buffer still exists as a script object, but using it raises instead of passing a
    // null pointer on to the engine.
    EXPECT_EQ(Raised([&] { buffer->SetData(Ints({1})); }), "System.NullReferenceException: GetRef");

    // The finaliser never reaches the device: one warning, the pointer forgotten.
    Api::ComputeBuffer* collected = Make(4, 4);
    // Finalize clears the field without freeing the native buffer, so this copy is the only way
    // left to reach it.
    void* native = collected->nativePtr;
    {
        LogCapture log;
        collected->Finalize();
        EXPECT_EQ(log.CountContaining("collected without Release or Dispose"), 1u);
        EXPECT_EQ(collected->nativePtr, nullptr);
        // With the pointer already cleared, a second run has nothing to report and the count stays
        // at 1.
        collected->Finalize();
        EXPECT_EQ(log.CountContaining("collected without Release or Dispose"), 1u);
    }
    collected->nativePtr = native; // handed back so the fixture frees it
}

TEST_F(ComputeBufferApiTest, CopyCountWritesTheCounterAndIgnoresMissingBuffers)
{
    Api::ComputeBuffer* append = Make(16, 4, kComputeBufferAppend);
    Api::ComputeBuffer* arguments = Make(4, 4, kComputeBufferIndirectArgs);
    // Known zeros make it visible which element the copy changes, and that it changes no other.
    arguments->SetData(Ints({0, 0, 0, 0}));
    // The counter is set directly on the native buffer, so no shader has to run to append seven
    // elements.
    NativeOf(append)->SetCounterValue(7);
    // A counter takes part once its buffer was bound with one.
    BindWritable(NativeOf(append)->GetBufferID(), 0, MakeCounterBinding(0, 0));
    // The last argument is an offset in bytes: 4 skips one int32_t, so the 7 lands in the second
    // element.
    Api::ComputeBuffer::CopyCount(append, arguments, 4);
    EXPECT_EQ(Read(arguments, 4), (std::vector<int32_t>{0, 7, 0, 0}));

    // With either buffer missing the call does nothing and raises nothing. Offset 0 is used so
    // that a write would replace the first element and be noticed.
    Api::ComputeBuffer::CopyCount(nullptr, arguments, 0);
    Api::ComputeBuffer::CopyCount(append, nullptr, 0);
    EXPECT_EQ(Read(arguments, 4), (std::vector<int32_t>{0, 7, 0, 0}));
}

TEST_F(ComputeBufferApiTest, MaterialBindsTheBuffersDeviceHandle)
{
    Shader* shader = LoadTestShader(OnePassShader("Test/ScriptBuffer", "", "b.glsl"), {{"b.glsl", MaterialTestPrograms::kError}});
    ASSERT_NE(shader, nullptr);
    Api::Material* material = VortanNew<Api::Material>(static_cast<Api::Shader*>(GetScriptingObjectForNative(shader)));
    ::Material& native = *static_cast<::Material*>(ScriptingObjectToNative(material));
    // Looks up a property in the material's own sheet and returns the stored id. The answer -1
    // means the property is not there at all, which keeps it apart from 0, a property with no
    // buffer.
    const auto boundId = [&native](const char* name) {
        const ShaderPropertySheet& sheet = native.PeekSharedMaterialData()->properties;
        const int32_t offset = sheet.FindBuffer(ShaderPropertyID(name));
        int32_t id = -1;
        // The sheet keeps its values as raw bytes, so the id is copied out at the offset instead
        // of being read through a cast pointer.
        if (offset >= 0)
            std::memcpy(&id, sheet.GetValueData() + offset, sizeof(id));
        return id;
    };

    Api::ComputeBuffer* buffer = Make(4, 4);
    material->SetBufferByName(Text("_Points"), buffer);
    // What the material keeps is the device's buffer id, not a pointer to the script or native
    // buffer.
    EXPECT_EQ(boundId("_Points"), static_cast<int32_t>(NativeOf(buffer)->GetBufferID()));
    // The id made from the same name reaches the same property, so the null buffer replaces the
    // earlier binding with 0.
    material->SetBufferById(Api::Shader::PropertyToID(Text("_Points")), nullptr);
    EXPECT_EQ(boundId("_Points"), 0);

    Api::ComputeBuffer* released = Make(4, 4);
    released->Release();
    // The name has not been used before, so a result of 0 and not -1 shows that the call stored an
    // empty binding for a released buffer.
    material->SetBufferByName(Text("_Other"), released);
    EXPECT_EQ(boundId("_Other"), 0);

    // The material was built from the shader, so it goes first and does not outlive it.
    Api::Object::DestroyImmediate(material, false);
    DestroyAndFreeObject(shader);
}

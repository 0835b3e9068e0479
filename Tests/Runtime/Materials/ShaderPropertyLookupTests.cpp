/*
 * Checks where shader values are found and how a state block turns them into device state. A
 * lookup tries the material sheet, then the context sheet, then the current device's built-ins,
 * then a default, and reports its source in a 64-bit location. EvaluateDeviceStates resolves bound
 * state values through the same two sheets, and PrepareDeviceStates creates the device objects
 * from them. The fixture makes its recording device current, so built-ins set on it are what the
 * lookups see and the calls it receives can be counted.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Materials/ShaderState.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
FastPropertyName Id(const char* name)
{
    return ShaderPropertyID(name);
}

// The high half of a location is the kind and the low half an index: 0x4FFFFFFFF splits into kind
// 4 and index 0xFFFFFFFF.
uint32_t LocationKind(uint64_t location)
{
    return static_cast<uint32_t>(location >> 32);
}

// A recording device installed as the current device for one test.
class ShaderLookup : public testing::Test
{
protected:
    void SetUp() override { SetGfxDevice(&m_Device); }
    // The device is a member of the fixture, so the current-device pointer has to be cleared
    // before the fixture is destroyed, or it would dangle.
    void TearDown() override { SetGfxDevice(nullptr); }

    RecordingGfxDevice m_Device;
    ShaderPropertySheet m_Material{MemoryLabel::TempAlloc};
    ShaderPropertySheet m_Context{MemoryLabel::TempAlloc};
};

// With a name set, evaluation takes the value from the property sheets; the 0.0f is merely the
// unused constant.
ShadeForm::FloatValue Bound(const char* name)
{
    return {0.0f, ShaderPropertyID(name)};
}
// The empty property name marks the value as fixed, so evaluation uses the number itself.
ShadeForm::FloatValue Constant(float value)
{
    return {value, FastPropertyName()};
}
} // namespace

TEST_F(ShaderLookup, FloatsComeFromMaterialThenContextThenBuiltinsThenDefault)
{
    m_Context.SetFloat(Id("_Shared"), 0, 2.0f);
    m_Context.SetFloat(Id("_Both"), 0, 3.0f);
    m_Material.SetFloat(Id("_Both"), 0, 4.0f);
    int timeIndex = -1;
    ASSERT_TRUE(FindBuiltinVector("_Time", &timeIndex));
    m_Device.SetBuiltinVector(timeIndex, Vector4f(7, 8, 9, 10));

    uint64_t location = kShaderLocationStart;
    EXPECT_EQ(*LookupShaderFloat(m_Material, m_Context, Id("_Both"), location).value, 4.0f);
    EXPECT_EQ(LocationKind(location), kShaderLocationMaterial);
    EXPECT_EQ(*LookupShaderFloat(m_Material, m_Context, Id("_Shared"), location).value, 2.0f);
    EXPECT_EQ(LocationKind(location), kShaderLocationContext);
    // _Time is a vector; read as a float it gives the first component, 7.
    EXPECT_EQ(*LookupShaderFloat(m_Material, m_Context, Id("_Time"), location).value, 7.0f);
    EXPECT_EQ(location, MakeShaderLocation(kShaderLocationBuiltin, static_cast<uint32_t>(timeIndex)));
    EXPECT_EQ(*LookupShaderFloat(m_Material, m_Context, Id("_Nowhere"), location).value, 0.0f);
    EXPECT_EQ(location, 0x4FFFFFFFFull);
    // An empty name and an unknown one both read 0, but their locations differ, so a caller can
    // still tell them apart.
    EXPECT_EQ(*LookupShaderFloat(m_Material, m_Context, FastPropertyName(), location).value, 0.0f);
    EXPECT_EQ(location, 0x3FFFFFFFFull);

    const ShaderValueRef<Vector4f> lights = LookupShaderVector(m_Material, m_Context, Id("tavix_LightColor0"), location);
    EXPECT_EQ(lights.count, 8u) << "a built-in array reports its size";
    const ShaderValueRef<Matrix4x4f> none = LookupShaderMatrix(m_Material, m_Context, Id("_NoMatrix"), location);
    // The addresses are compared: a missing matrix yields a pointer to the shared identity, not to
    // a copy.
    EXPECT_EQ(none.value, &Matrix4x4f::identity);
}

TEST_F(ShaderLookup, TaggedIdsOutsideTheirTableGiveTheDefault)
{
    // Ids read from shader files can carry any tag and index: they must not index past a table.
    const FastPropertyName pastVectors(static_cast<int32_t>(0x40000000u | 5000));
    // The top two bits are the table tag and the low 30 bits the index; tag 1 stands for vectors,
    // 2 for matrices, 3 for textures. Index 3 is small, so what must be refused here is the wrong
    // tag.
    const FastPropertyName matrixAsVector(static_cast<int32_t>(0x80000000u | 3));
    const FastPropertyName pastTextures(static_cast<int32_t>(0xC0000000u | 0x3FFFFFF0u));
    uint64_t location = kShaderLocationStart;
    EXPECT_EQ(*LookupShaderFloat(m_Material, m_Context, pastVectors, location).value, 0.0f);
    EXPECT_EQ(LocationKind(location), kShaderLocationDefault);
    EXPECT_EQ(*LookupShaderVector(m_Material, m_Context, matrixAsVector, location).value, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(LocationKind(location), kShaderLocationDefault);
    EXPECT_EQ(LookupShaderMatrix(m_Material, m_Context, pastVectors, location).value, &Matrix4x4f::identity);
    EXPECT_EQ(LookupBuiltinTexture(pastTextures, 1), nullptr);
    EXPECT_EQ(LookupBuiltinTexture(pastVectors, 1), nullptr);
    // Unlike LookupBuiltinTexture, which returns null, this lookup gives a record with texture ID
    // 0 on a miss, so the result can be dereferenced without a check.
    EXPECT_EQ(LookupShaderTextureOfDimension(m_Material, m_Context, pastTextures, 2, location)->textureID, 0u);
    EXPECT_EQ(LocationKind(location), kShaderLocationDefault);
}

TEST_F(ShaderLookup, TexturesOfADimensionFallBackToTheDeclaredBuiltin)
{
    constexpr int kDim2D = 2, kDimCube = 4;
    int whiteIndex = -1;
    ASSERT_TRUE(FindBuiltinTexture("white", &whiteIndex));
    m_Device.SetBuiltinTexture(whiteIndex, 900, kDim2D);

    ShaderTextureDefaultInfo info{"white", kDim2D};
    m_Material.AddTextureProperty(Id("_MainTex"), &info);
    m_Material.SetTextureID(Id("_MainTex"), 11, kDim2D, 0);
    m_Context.SetTextureID(Id("_MainTex"), 22, kDimCube, 0);

    uint64_t location = kShaderLocationStart;
    // The stored texture has dimension 2 and the request says 1, yet it is accepted: dimension 1
    // does not filter.
    EXPECT_EQ(LookupShaderTextureOfDimension(m_Material, m_Context, Id("_MainTex"), 1, location)->textureID, 11u);
    EXPECT_EQ(LocationKind(location), kShaderLocationMaterial);
    EXPECT_EQ(LookupShaderTextureOfDimension(m_Material, m_Context, Id("_MainTex"), kDimCube, location)->textureID, 22u)
        << "a 2D texture in the material is skipped for a cube property";
    EXPECT_EQ(LocationKind(location), kShaderLocationContext);

    // With its ID cleared the material no longer answers, and the context holds a cube, which a 2D
    // request skips. What remains is the declared default "white", texture 900.
    m_Material.SetTextureID(Id("_MainTex"), 0, 0, 0);
    EXPECT_EQ(LookupShaderTextureOfDimension(m_Material, m_Context, Id("_MainTex"), kDim2D, location)->textureID, 900u);
    EXPECT_EQ(location, MakeShaderLocation(kShaderLocationBuiltin, static_cast<uint32_t>(whiteIndex)));

    // Without a dimension to match, the context's cube texture is good enough, so the result is 22
    // and not the built-in 900.
    EXPECT_EQ(LookupShaderTexture(m_Material, m_Context, Id("_MainTex"), location)->textureID, 22u);
    EXPECT_EQ(LookupShaderTexture(m_Material, m_Context, Id("_Missing"), location)->textureID, 0u);
    EXPECT_EQ(LocationKind(location), kShaderLocationDefault);

    TextureBindingRecord record{};
    // The stub encodes the dimension it is asked for, so the 1000 expected below shows that a
    // missing texture is requested with dimension 0.
    SetDefaultTextureIDFunc([](int dimension) { return static_cast<uint32_t>(1000 + dimension); });
    MakeTextureBindingRecord(*LookupShaderTexture(m_Material, m_Context, Id("_Missing"), location), 3, 4, record);
    // Resets the hook so that the stub does not stay installed for later tests.
    SetDefaultTextureIDFunc(nullptr);
    EXPECT_EQ(record.bindingIndex, 3);
    EXPECT_EQ(record.samplerIndex, 4);
    EXPECT_EQ(record.textureID, 1000u);
}

TEST_F(ShaderLookup, BlendValuesAreTruncatedAndClamped)
{
    ShadeForm::ShaderState state;
    state.blend[0] = {Bound("_SrcBlend"), Bound("_DstBlend"), Constant(1), Constant(0), Constant(40), Constant(0),
                      Constant(15)};
    state.depthWrite = Constant(1);
    state.depthTest = Constant(4);
    state.cull = Bound("_Cull");
    state.offsetUnits = Constant(-2.7f);
    state.offsetFactor = Bound("_Factor");
    m_Material.SetFloat(Id("_SrcBlend"), 0, 12.7f);
    m_Material.SetFloat(Id("_DstBlend"), 0, -3.0f);
    m_Material.SetFloat(Id("_Cull"), 0, 9.0f);
    m_Material.SetFloat(Id("_Factor"), 0, 1.5f);

    const ShadeForm::DeviceStateDescs descs = state.EvaluateDeviceStates(m_Material, m_Context);
    // Values lose their fraction and are held to the range of their field: 12.7 becomes 12 and
    // then 10, -3 becomes 0, and the blend operation 40 becomes 35.
    EXPECT_EQ(descs.blend.renderTargets[0].srcBlend, 10);
    EXPECT_EQ(descs.blend.renderTargets[0].dstBlend, 0);
    EXPECT_EQ(descs.blend.renderTargets[0].blendOp, 35);
    // Target 0's source factor of 10 does not spread: the other targets have source 1 and
    // destination 0.
    for (int i = 1; i < kMaxRenderTargets; ++i)
    {
        const RenderTargetBlendState& rt = descs.blend.renderTargets[i];
        EXPECT_EQ(rt.writeMask, 15);
        EXPECT_EQ(rt.srcBlend, 1);
        EXPECT_EQ(rt.dstBlend, 0);
    }
    EXPECT_EQ(descs.blend.flags, 0u);
    EXPECT_EQ(descs.depth.depthWrite, 1);
    EXPECT_EQ(descs.depth.depthFunc, 4);
    EXPECT_EQ(descs.raster.cullMode, 2);
    // Truncation goes toward zero, so -2.7 gives -2 where rounding down would give -3. The slope
    // factor below stays a float and keeps its fraction.
    EXPECT_EQ(descs.raster.depthBias, -2);
    EXPECT_EQ(descs.raster.slopeScaledDepthBias, 1.5f);
    EXPECT_EQ(descs.stencil.stencilEnable, 0) << "default stencil operations leave the stencil off";

    // The first call prepares the states for key 5 and the second finds them ready and returns
    // false. The counts of 1 also show that EvaluateDeviceStates above created nothing on the
    // device.
    EXPECT_TRUE(state.PrepareDeviceStates(m_Device, 5, m_Material, m_Context));
    EXPECT_FALSE(state.PrepareDeviceStates(m_Device, 5, m_Material, m_Context));
    EXPECT_EQ(m_Device.CountCalls("CreateBlendState"), 1u);
    EXPECT_EQ(m_Device.CountCalls("CreateStencilState"), 1u);
}

TEST_F(ShaderLookup, StencilFacesFollowTheCullMode)
{
    ShadeForm::ShaderState state;
    // With this cull mode the front face takes its stencil values from stencilBoth and the back
    // face from stencilBack.
    state.cull = Constant(2); // back faces culled
    state.stencilBoth.comparison = Constant(3);
    state.stencilBoth.pass = Constant(2);
    state.stencilBack.comparison = Constant(5);
    state.stencilBack.fail = Constant(12); // clamped to 7
    state.stencilReadMask = Constant(511);

    ShadeForm::DeviceStateDescs descs = state.EvaluateDeviceStates(m_Material, m_Context);
    EXPECT_EQ(descs.stencil.stencilEnable, 1);
    EXPECT_EQ(descs.stencil.stencilFuncFront, 3);
    EXPECT_EQ(descs.stencil.stencilPassOpFront, 2);
    EXPECT_EQ(descs.stencil.stencilFuncBack, 5);
    EXPECT_EQ(descs.stencil.stencilFailOpBack, 7);
    EXPECT_EQ(descs.stencil.readMask, 255);

    // With culling off, stencilBoth serves both faces: the back comparison is now 3, and the 5 in
    // stencilBack is ignored.
    state.cull = Constant(0);
    descs = state.EvaluateDeviceStates(m_Material, m_Context);
    EXPECT_EQ(descs.stencil.stencilFuncFront, 3);
    EXPECT_EQ(descs.stencil.stencilFuncBack, 3);
}

TEST_F(ShaderLookup, StatePropertiesAndKeys)
{
    ShadeForm::ShaderState state;
    state.cull = Bound("_GlobalCull");
    state.blend[0].srcColor = Bound("_SrcBlend");
    state.blend[1].srcColor = Bound("_OnlyWithSeparateBlend");
    state.depthTest = {0.0f, ShaderPropertyID("_Time")}; // built-in: never listed
    // This sheet stands for the shader's own properties. _SrcBlend is in it and _GlobalCull is
    // not, which is what turns readsGlobalProperties on.
    ShaderPropertySheet defaults(MemoryLabel::TempAlloc);
    defaults.SetFloat(Id("_SrcBlend"), 0, 1.0f);

    std::vector<int32_t> shaderList;
    state.CollectStateProperties(defaults, shaderList);
    // The blend property comes before the cull one although cull was bound first. The name bound
    // on blend[1] is left out, since separate blending is off.
    EXPECT_EQ(state.stateProperties, (std::vector<int32_t>{Id("_SrcBlend").index, Id("_GlobalCull").index}));
    EXPECT_TRUE(state.readsGlobalProperties) << "_GlobalCull is only defined globally";
    EXPECT_EQ(shaderList, state.stateProperties);

    EXPECT_EQ(ComputeStateKey({}, m_Material, m_Context), 0);
    m_Material.SetFloat(Id("_SrcBlend"), 0, 1.0f);
    // The key depends on the current values and not on how they were reached: changing _SrcBlend
    // from 1 to 5 alters it, and going back to 1 restores it, so states prepared under the old key
    // can be found again.
    const int32_t key1 = ComputeStateKey(shaderList, m_Material, m_Context);
    m_Material.SetFloat(Id("_SrcBlend"), 0, 5.0f);
    EXPECT_NE(ComputeStateKey(shaderList, m_Material, m_Context), key1);
    m_Material.SetFloat(Id("_SrcBlend"), 0, 1.0f);
    EXPECT_EQ(ComputeStateKey(shaderList, m_Material, m_Context), key1);
}

/*
 * Sets blend, depth, stencil, raster, front-face and viewport state through the device and reads
 * the outcome back from GL, so a value the device only recorded does not pass. Create calls intern
 * descriptions, which lets the tests compare state objects by pointer; Set calls then have to show
 * up in glGet and glIsEnabled. Every test calls Start() first, and state carries over from one
 * step to the next within a test, so the order of steps matters. The tests that read GL state end
 * by checking that no GL error was raised.
 */
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

using DeviceStateGLESTest = GfxDeviceGLESTest;

TEST_F(DeviceStateGLESTest, EqualDescriptionsGiveTheSameObject)
{
    ASSERT_NE(Start(), nullptr);
    GfxBlendState blend;
    blend.renderTargets[0].srcBlend = kBlendSrcAlpha;
    // Copied after srcBlend is set, so the two descriptions differ in the reserved field alone.
    GfxBlendState blendWithReserved = blend;
    blendWithReserved.renderTargets[3].reserved = 7; // reserved bytes never split a description
    EXPECT_EQ(Device().CreateBlendState(blend), Device().CreateBlendState(blendWithReserved));
    GfxBlendState other = blend;
    other.renderTargets[0].dstBlend = kBlendOneMinusSrcAlpha;
    // One differing factor in target 0 is enough to get a separate object.
    EXPECT_NE(Device().CreateBlendState(blend), Device().CreateBlendState(other));

    EXPECT_EQ(Device().CreateDepthState(GfxDepthState{1, kFuncLess}), Device().CreateDepthState(GfxDepthState{1, kFuncLess}));
    EXPECT_NE(Device().CreateDepthState(GfxDepthState{1, kFuncLess}), Device().CreateDepthState(GfxDepthState{0, kFuncLess}));
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    EXPECT_EQ(Device().CreateStencilState(stencil), Device().CreateStencilState(stencil));
    EXPECT_EQ(Device().CreateRasterState(GfxRasterState{kCullFront, 2, 1.0f}),
              Device().CreateRasterState(GfxRasterState{kCullFront, 2, 1.0f}));
    // The fixed objects are interned too: the start state is the default description.
    EXPECT_EQ(Device().GetState().currentBlend, Device().CreateBlendState(GfxBlendState{}));
    EXPECT_EQ(Device().GetState().currentRaster, Device().CreateRasterState(GfxRasterState{}));
}

TEST_F(DeviceStateGLESTest, BlendStatesReachGL)
{
    ASSERT_NE(Start(), nullptr);
    Device().BeginFrame();
    // Per-target blending with default factors still turns GL_BLEND on.
    GfxBlendState perTarget;
    // The factors stay at their defaults; without this flag such a description leaves blending
    // off, as the coverage state below shows.
    perTarget.flags = GfxBlendState::kSeparateMRTBlend;
    Device().SetBlendState(Device().CreateBlendState(perTarget));
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_TRUE);

    GfxBlendState alpha;
    // GL keeps separate factors for colour and alpha, so both pairs are set; the checks read one
    // value from each pair.
    alpha.renderTargets[0].srcBlend = alpha.renderTargets[0].srcBlendAlpha = kBlendSrcAlpha;
    alpha.renderTargets[0].dstBlend = alpha.renderTargets[0].dstBlendAlpha = kBlendOneMinusSrcAlpha;
    alpha.renderTargets[0].writeMask = kColorWriteR | kColorWriteA;
    Device().SetBlendState(Device().CreateBlendState(alpha));
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(Get(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(Get(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    GLint mask[4] = {};
    Api().glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], 1);
    EXPECT_EQ(mask[1], 0);
    EXPECT_EQ(mask[3], 1);

    // Back to opaque: blending off; alpha to coverage follows flag bit 1.
    GfxBlendState coverage;
    coverage.flags = 2;
    // Blending is still on from the alpha state, so GL_FALSE here proves that the device switched
    // it off.
    Device().SetBlendState(Device().CreateBlendState(coverage));
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(Api().glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE), GL_TRUE);
    Device().SetBlendState(Device().CreateBlendState(GfxBlendState{}));
    EXPECT_EQ(Api().glIsEnabled(GL_SAMPLE_ALPHA_TO_COVERAGE), GL_FALSE);
    // Writing no colour goes through the shared no-colour-write object.
    GfxBlendState none;
    none.renderTargets[0].writeMask = 0;
    Device().SetBlendState(Device().CreateBlendState(none));
    EXPECT_EQ(Device().GetState().currentBlend, Device().GetState().noColorWrite);
    EXPECT_TRUE(NoGLError());
}

TEST_F(DeviceStateGLESTest, DepthStencilAndRasterStatesReachGL)
{
    ASSERT_NE(Start(), nullptr);
    Device().BeginFrame();
    Device().SetDepthState(Device().CreateDepthState(GfxDepthState{1, kFuncGreater}));
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), GL_TRUE);
    // Disabled compares as always.
    Device().SetDepthState(Device().CreateDepthState(GfxDepthState{0, kFuncDisabled}));
    // kFuncDisabled still has to map to a valid GL compare function, and GL_ALWAYS lets every
    // fragment pass.
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(Get(GL_DEPTH_WRITEMASK), GL_FALSE);

    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpReplace;
    // Only the low four bits are writable, which makes the change to 0xFF after the clear visible.
    stencil.writeMask = 0x0F;
    // The reference value 5 is an argument of the set call, not part of the interned description.
    Device().SetStencilState(Device().CreateStencilState(stencil), 5);
    EXPECT_EQ(Api().glIsEnabled(GL_STENCIL_TEST), GL_TRUE);
    EXPECT_EQ(Get(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(Get(GL_STENCIL_REF), 5);
    EXPECT_EQ(Get(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    EXPECT_EQ(Get(GL_STENCIL_WRITEMASK), 0x0F);
    // A stencil clear writes every bit and leaves that variant current.
    Device().Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 3);
    // glClear obeys the stencil write mask: with 0x0F still set, the upper four bits would keep
    // their old contents.
    EXPECT_EQ(Get(GL_STENCIL_WRITEMASK), 0xFF);

    struct Case
    {
        // The state and global bias are inputs; the remaining fields are what GL should report.
        // cullFace is compared only when culling is on, so its value in the kCullOff row has no
        // effect.
        GfxRasterState state;
        float globalBias, globalSlope;
        GLint cullEnabled, cullFace;
        float units, factor;
    };
    const Case cases[] = {
        {{kCullFront, 0, 0.0f}, 0.0f, 0.0f, GL_TRUE, GL_FRONT, 0.0f, 0.0f},
        {{kCullOff, 0, 0.0f}, 0.0f, 0.0f, GL_FALSE, GL_FRONT, 0.0f, 0.0f},
        {{kCullBack, 3, 1.5f}, 0.0f, 0.0f, GL_TRUE, GL_BACK, 3.0f, 1.5f},
        // 1 + 1.5 truncates to 2.
        {{kCullBack, 1, 0.0f}, 1.5f, 0.25f, GL_TRUE, GL_BACK, 2.0f, 0.25f},
    };
    for (const Case& c : cases)
    {
        // Set before the raster state so that both contributions are in place when GL is read. In
        // the last row the slope is 0 + 0.25 and, unlike the units, keeps its fraction.
        Device().SetGlobalDepthBias(c.globalBias, c.globalSlope);
        Device().SetRasterState(Device().CreateRasterState(c.state));
        EXPECT_EQ(Api().glIsEnabled(GL_CULL_FACE), c.cullEnabled) << c.state.cullMode;
        if (c.cullEnabled == GL_TRUE)
        {
            EXPECT_EQ(Get(GL_CULL_FACE_MODE), c.cullFace);
        }
        EXPECT_EQ(GetFloat(GL_POLYGON_OFFSET_UNITS), c.units) << c.state.depthBias;
        EXPECT_EQ(GetFloat(GL_POLYGON_OFFSET_FACTOR), c.factor);
        // Either value being non-zero is enough to need the offset, so fill offset is off only in
        // the first two rows.
        EXPECT_EQ(Api().glIsEnabled(GL_POLYGON_OFFSET_FILL), c.units != 0.0f || c.factor != 0.0f ? GL_TRUE : GL_FALSE);
    }
    Device().SetGlobalDepthBias(0.0f, 0.0f);

    // A forced cull mode overrides every raster state until it is lifted.
    Device().SetForcedCullMode(kCullOff);
    // The loop ended with kCullBack and culling on, so the forced mode took effect without another
    // SetRasterState.
    EXPECT_EQ(Api().glIsEnabled(GL_CULL_FACE), GL_FALSE);
    Device().SetRasterState(Device().CreateRasterState(GfxRasterState{kCullFront, 0, 0.0f}));
    EXPECT_EQ(Api().glIsEnabled(GL_CULL_FACE), GL_FALSE);
    // kCullUnknown lifts the override. The kCullFront state set while it was active was remembered
    // and now applies without being set again.
    Device().SetForcedCullMode(kCullUnknown);
    EXPECT_EQ(Api().glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(Get(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_TRUE(NoGLError());
}

TEST_F(DeviceStateGLESTest, FrontFaceViewportAndInvalidation)
{
    ASSERT_NE(Start(), nullptr);
    // GL itself starts with GL_CCW, so this value was set by the device.
    EXPECT_EQ(Get(GL_FRONT_FACE), GL_CW);
    Device().SetUserFrontFaceInverted(true);
    EXPECT_EQ(Get(GL_FRONT_FACE), GL_CCW);
    Device().SetObjectFrontFaceInverted(true);
    EXPECT_EQ(Get(GL_FRONT_FACE), GL_CW); // both inverted cancel out
    // The user flag stays inverted, so GL is back at GL_CCW and the reset checked at the end has
    // something to undo.
    Device().SetObjectFrontFaceInverted(false);

    Device().BeginFrame();
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0); // binds the window target
    // Comes after the clear because binding a target makes the viewport follow that target's size.
    Device().SetViewport(RectInt{4, 8, 20, 30});
    GLint viewport[4] = {};
    Api().glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 4);
    EXPECT_EQ(viewport[3], 30);
    EXPECT_EQ(Device().GetViewport(), (RectInt{4, 8, 20, 30}));

    // A native plug-in may have changed anything: afterwards the device forgets what it sent, even
    // without a GL error, and the user front-face flag is back to normal.
    Device().SetBlendState(Device().CreateBlendState(GfxBlendState{}));
    // Goes straight to GL, so the device still believes blending is off.
    Api().glEnable(GL_BLEND);
    Device().AfterPluginEvent();
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(Get(GL_FRONT_FACE), GL_CW);
    EXPECT_FALSE(Device().GetUserFrontFaceInverted());
    // 7 is 0b111: the three lowest matrix dirty bits are all set.
    EXPECT_EQ(Device().GetState().dirtyMatrices, 7u);
    EXPECT_TRUE(NoGLError());
}

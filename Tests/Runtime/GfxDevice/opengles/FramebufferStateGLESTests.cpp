/*
 * Checks how render targets turn into GL framebuffer objects: how they are cached per attachment
 * set, when they are bound, and when they are dropped. SetRenderTargets normally only records a
 * request; the next Clear or BeforeDrawCall performs the bind, so tests call one of these before
 * they query GL or read pixels. Later tests use the API layer directly to delete, validate and
 * blit framebuffers. The last ones cover state resets, a second context and discarded contents.
 * Most tests return to the window before they destroy surfaces, since destroying an active target
 * has side effects of its own.
 */
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

using FramebufferStateGLESTest = GfxDeviceGLESTest;

TEST_F(FramebufferStateGLESTest, OneFramebufferObjectPerAttachmentSet)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle mipped = MakeColorTarget(32, 32, true, kSurfaceFullMipChain);
    RenderSurfaceHandle plain = MakeColorTarget(32, 32, false);
    // A full chain from 32 is 32, 16, 8, 4, 2, 1, which makes six levels.
    ASSERT_EQ(TextureRecord(mipped->textureID)->mipCount, 6);
    // The cache may already hold entries such as the window's, so later counts are relative to
    // this one.
    const size_t before = Framebuffers().GetCacheSize();

    // The third argument of Setup is the mip level. It is part of the cache key, so one surface
    // yields a separate framebuffer for each level.
    const FramebufferHandleGLES level0 = Framebuffers().GetOrCreateFramebuffer(Setup(mipped, nullptr, 0));
    const FramebufferHandleGLES level1 = Framebuffers().GetOrCreateFramebuffer(Setup(mipped, nullptr, 1));
    const FramebufferHandleGLES renderbuffer = Framebuffers().GetOrCreateFramebuffer(Setup(plain, nullptr));
    EXPECT_NE(level0, level1);
    EXPECT_NE(level0, renderbuffer);
    // The repeated request finds the existing entry, which is why the cache has grown by three and
    // not four.
    EXPECT_EQ(Framebuffers().GetOrCreateFramebuffer(Setup(mipped, nullptr, 0)), level0);
    EXPECT_EQ(Framebuffers().GetCacheSize(), before + 3);
    for (FramebufferHandleGLES framebuffer : {level0, level1, renderbuffer})
        EXPECT_TRUE(Api().CheckFramebufferStatus(framebuffer)) << framebuffer.name;
    // Making them left the window bound.
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);

    // Rendering into level 1 reaches level 1 only.
    Device().SetRenderTargets(Setup(mipped, nullptr, 1));
    // The clear carries out the pending bind; without it, the query below would look at the
    // window's framebuffer.
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 1, 0, 1), 1.0f, 0);
    // Starts at -1 so that a failed query cannot pass for a real level.
    GLint attachedLevel = -1;
    Api().glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                 GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &attachedLevel);
    EXPECT_EQ(attachedLevel, 1);

    Device().DestroyRenderSurface(mipped);
    Device().DestroyRenderSurface(plain);
    // Destroying a surface removes every entry that uses it: two for the mipped texture and one
    // for the renderbuffer.
    EXPECT_EQ(Framebuffers().GetCacheSize(), before);
    // Also asks GL about the names, since dropping cache entries alone would leak the objects.
    for (FramebufferHandleGLES framebuffer : {level0, level1, renderbuffer})
        EXPECT_FALSE(IsFramebuffer(framebuffer.name));
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, BindsLazilyAndOnlyTheLastRequest)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle first = MakeColorTarget(16, 16);
    RenderSurfaceHandle second = MakeColorTarget(16, 16);
    Device().BeginFrame();
    // Settles the bind of the window first, so that what is pending later comes from the two
    // requests below.
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    // A reference, so later reads see the live counters.
    GfxDeviceStats::Counters& counters = Device().GetFrameStats().GetCounters();
    const uint32_t changes = counters.renderTargetChanges;

    Device().SetRenderTargets(Setup(first, nullptr));
    Device().SetRenderTargets(Setup(second, nullptr));
    // The statistic counts requested changes: it rises by two although the first target is never
    // bound.
    EXPECT_EQ(counters.renderTargetChanges, changes + 2);
    EXPECT_TRUE(Framebuffers().IsBindPending());
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0); // nothing bound before something draws or clears
    // The device already reports the requested surface while GL still has the window bound.
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0), second);

    Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    const FramebufferHandleGLES secondFramebuffer = Framebuffers().GetRequestedFramebuffer();
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(secondFramebuffer.name));
    EXPECT_TRUE(Near(ReadOne(0, 0), {0, 255, 0, 255}));
    // The viewport followed the new target's size.
    GLint viewport[4] = {};
    Api().glGetIntegerv(GL_VIEWPORT, viewport);
    // The width is now 16, where the window's is 64.
    EXPECT_EQ(viewport[2], 16);

    // The same setup again changes nothing.
    Device().SetRenderTargets(Setup(second, nullptr));
    // An identical request is recognised before it is counted or made pending.
    EXPECT_EQ(counters.renderTargetChanges, changes + 2);
    EXPECT_FALSE(Framebuffers().IsBindPending());

    // A forced setup binds at once.
    GfxRenderTargetSetup forced = Setup(first, nullptr);
    forced.flags = GfxRenderTargetSetup::kFlagForceSet;
    Device().SetRenderTargets(forced);
    EXPECT_FALSE(Framebuffers().IsBindPending());
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(Framebuffers().GetBoundFramebuffer().name));
    // The forced setup went back to the first target, so its framebuffer must differ from the
    // second's.
    EXPECT_NE(Framebuffers().GetBoundFramebuffer(), secondFramebuffer);

    // Leaves both targets before they are destroyed, which avoids the fallback and its warning.
    ActivateBackBuffer();
    Device().DestroyRenderSurface(first);
    Device().DestroyRenderSurface(second);
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, DestroyingTheActiveTargetFallsBackToTheWindow)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle color = MakeColorTarget(16, 16);
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    ASSERT_NE(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);

    // Created just before the destroy, so messages from the setup above are not counted.
    LogCapture log;
    Device().DestroyRenderSurface(color);
    EXPECT_EQ(log.CountContaining("RenderTexture warning: Destroying active render texture. Switching to main context."), 1u);
    // The active surface does not become null: the window's back buffer surface takes its place.
    ASSERT_NE(Device().GetActiveRenderColorSurface(0), nullptr);
    EXPECT_EQ(Device().GetActiveRenderColorSurface(0)->backBuffer, 1);
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // Pixel (60, 60) lies outside the destroyed 16 by 16 target, so this colour can only come from
    // the window.
    EXPECT_TRUE(Near(ReadOne(60, 60), {255, 0, 255, 255}));
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, RecreatedResourcesRebuildFramebuffersOnNextUse)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle color = MakeColorTarget(16, 16);
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // Counted after the clear, so the target's framebuffer is already in the cache.
    const size_t withTarget = Framebuffers().GetCacheSize();

    Device().RecreateDeviceResources();
    EXPECT_EQ(Framebuffers().GetCacheSize(), withTarget - 1); // only the window's entry survives
    ActivateBackBuffer();
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 1, 1), 1.0f, 0);
    // The target's entry was rebuilt when it was used again, which brings the count back to its
    // earlier value.
    EXPECT_EQ(Framebuffers().GetCacheSize(), withTarget);
    EXPECT_TRUE(Near(ReadOne(1, 1), {0, 255, 255, 255}));

    ActivateBackBuffer();
    Device().DestroyRenderSurface(color);
    EXPECT_TRUE(NoGLError());
}

// --- the layer's framebuffer operations ---

TEST_F(FramebufferStateGLESTest, DeletingTheBoundFramebufferLeavesZeroBound)
{
    ASSERT_NE(Start(), nullptr);
    FramebufferHandleGLES framebuffer = Api().GenFramebuffer();
    EXPECT_EQ(framebuffer.context, Api().GetContext());
    // Slot 0 is the draw binding and slot 1 the read binding. Both are filled so that the delete
    // has to release both.
    Api().BindFramebuffer(0, framebuffer);
    Api().BindFramebuffer(1, framebuffer);
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer.name));
    // The handle is reset to kGLNoFramebuffer by the call, so repeating the delete with it below
    // does nothing. Here the second argument names the framebuffer being deleted, and zero must
    // still end up bound.
    Api().DeleteFramebuffer(framebuffer, framebuffer);
    EXPECT_EQ(framebuffer, kGLNoFramebuffer);
    EXPECT_EQ(Api().GetBoundFramebuffer(0).name, 0u);
    EXPECT_EQ(Api().GetBoundFramebuffer(1).name, 0u);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(Get(GL_READ_FRAMEBUFFER_BINDING), 0);
    // Deleting nothing, or the window framebuffer, does nothing.
    Api().DeleteFramebuffer(framebuffer, kGLNoFramebuffer);
    // Name 0 is GL's default framebuffer, which stands for the window and must never reach
    // glDeleteFramebuffers.
    FramebufferHandleGLES window{0, Api().GetContext()};
    Api().DeleteFramebuffer(window, kGLNoFramebuffer);
    EXPECT_EQ(window.name, 0u);
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, IncompleteFramebuffersAreDescribed)
{
    ASSERT_NE(Start(), nullptr);
    FramebufferHandleGLES empty = Api().GenFramebuffer();
    std::string description;
    EXPECT_FALSE(Api().CheckFramebufferStatus(empty, &description));
    // Nothing is attached, so the detailed part has no lines after its heading.
    EXPECT_EQ(description, "Framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT\nDetailed description:\n");
    // What the window holds: an 8-bit RGBA pbuffer.
    const FramebufferBitsGLES bits = Api().GetFramebufferBits();
    EXPECT_EQ(bits.red, 8);
    EXPECT_EQ(bits.alpha, 8);
    EXPECT_EQ(bits.coverageSamples, 0);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0); // the check restores the binding

    // A depth format as colour cannot be complete.
    uint32_t renderbuffer = Api().CreateRenderbuffer(1, 30, 8, 8);
    FramebufferHandleGLES wrong = Api().GenFramebuffer();
    // glFramebufferRenderbuffer acts on the bound draw framebuffer, so the new one is bound for
    // the attachment and the window is bound again afterwards.
    Api().BindFramebuffer(0, wrong);
    Api().glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    Api().BindFramebuffer(0, FramebufferHandleGLES{0, Api().GetContext()});
    EXPECT_FALSE(Api().CheckFramebufferStatus(wrong, &description));
    // The string starts afresh, so the check replaces the earlier description and does not append
    // to it.
    EXPECT_EQ(description, "Framebuffer fail: INCOMPLETE_ATTACHMENT\nDetailed description:\nGL_COLOR_ATTACHMENT0 Type:GL_RENDERBUFFER Value:" +
                               std::to_string(renderbuffer) + "\n");

    Api().DeleteFramebuffer(empty, kGLNoFramebuffer);
    Api().DeleteFramebuffer(wrong, kGLNoFramebuffer);
    // Keeps the GL name, because DeleteRenderbuffer overwrites its argument with
    // kGLInvalidBinding.
    const uint32_t name = renderbuffer;
    Api().DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(renderbuffer, kGLInvalidBinding);
    EXPECT_FALSE(IsRenderbuffer(name));
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, BlitsResolveAndScaleMultisampledTargets)
{
    ASSERT_NE(Start(), nullptr);
    // The test needs a real 4-sample source; with fewer samples no resolve would take place.
    ASSERT_GE(GetGraphicsCaps().maxSamples, 4);
    RenderSurfaceHandle multisampled = MakeColorTarget(32, 32, false, 0, 4);
    RenderSurfaceHandle intermediate = MakeColorTarget(32, 32);
    RenderSurfaceHandle half = MakeColorTarget(16, 16);
    EXPECT_EQ(multisampled->samples, 4);

    Device().SetRenderTargets(Setup(multisampled, nullptr));
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // Read after the clear, when the multisampled target is really bound. The other two
    // framebuffers are only looked up or created and do not become the bound target.
    const FramebufferHandleGLES source = Framebuffers().GetBoundFramebuffer();
    const FramebufferHandleGLES middle = Framebuffers().GetFramebufferForColor(AsGLES(intermediate));
    const FramebufferHandleGLES destination = Framebuffers().GetFramebufferForColor(AsGLES(half));

    // A 2x downscale of a 4-sample source: resolved at the source size first unless the driver scales.
    Api().BlitFramebuffer(source, 3, destination, middle, 0, 0, 32, 32, 0, 0, 16, 16, 0);
    // OpenGL ES raises an error when a multisampled source is blitted between rectangles of
    // different sizes, so going from 32 by 32 straight to 16 by 16 would show up here on drivers
    // without scaled resolves.
    EXPECT_TRUE(NoGLError());
    // The blit has to rebind framebuffers to do its work and must restore the draw binding, or
    // later drawing would land in the destination.
    EXPECT_EQ(Api().GetBoundFramebuffer(0), source);
    Device().SetRenderTargets(Setup(half, nullptr));
    // Performs the pending bind without drawing anything, so Read sees the blitted contents.
    Device().BeforeDrawCall();
    const std::vector<Pixel> pixels = Read(0, 0, 16, 16);
    for (const Pixel& pixel : pixels)
        ASSERT_TRUE(Near(pixel, {0, 255, 0, 255}));
    // Where the driver scales directly, the intermediate need not be written, so its pixels are
    // checked only on the two-step path. Pixel (31, 31) is the far corner and shows that the
    // resolve ran at full source size.
    if (!GetGraphicsCaps().gles.hasScaledMultisampleBlit)
    {
        Device().SetRenderTargets(Setup(intermediate, nullptr));
        Device().BeforeDrawCall();
        EXPECT_TRUE(Near(ReadOne(31, 31), {0, 255, 0, 255})) << "the resolve went through the intermediate";
    }

    ActivateBackBuffer();
    for (RenderSurfaceHandle surface : {multisampled, intermediate, half})
        Device().DestroyRenderSurface(surface);
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, AfterInvalidationDrawingStillGoesToTheRequestedTarget)
{
    ASSERT_NE(Start(), nullptr);
    Device().BeginFrame();
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    RenderSurfaceHandle color = MakeColorTarget(16, 16);
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    // The GL name is kept so the check after the reset can show that the same object came back.
    const GLint target = Get(GL_DRAW_FRAMEBUFFER_BINDING);
    ASSERT_NE(target, 0);

    // The state reset binds the window; the next clear binds the target again, viewport included.
    Device().InvalidateState();
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // The reset forgot what was bound but not what was requested, so the clear went to the texture
    // target.
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), target);
    EXPECT_TRUE(Near(ReadOne(15, 15), {255, 0, 0, 255}));

    ActivateBackBuffer();
    Device().BeforeDrawCall();
    // Green comes from the first clear of this test; red here would mean the clear after the reset
    // had hit the window.
    EXPECT_TRUE(Near(ReadOne(8, 8), {0, 255, 0, 255})); // the window was never cleared red
    Device().DestroyRenderSurface(color);
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, EveryContextKeepsItsOwnFramebuffersAndLearnsOfDestroyedSurfaces)
{
    ASSERT_NE(Start(), nullptr);
    // Created to share with the master context. GL shares textures between such contexts but not
    // framebuffer objects, so each context needs its own object for the same target.
    const GLContextHandle second = GLContextCreate(GetGLContextDefaults(), GetGLESMasterContext());
    ASSERT_NE(second, 0u);
    RenderSurfaceHandle color = MakeColorTarget(16, 16);

    // The second context renders into the shared texture through a framebuffer object of its own.
    ASSERT_TRUE(GLContextMakeCurrent(second));
    // The device does not notice a context switch by itself here: the context is made current
    // first, and then the device is told which one it is.
    Device().ResetRenderContextState(second);
    EXPECT_EQ(Device().GetContextRegistry()->GetRecordCount(), 2u);
    // The record belongs to the current context, so the pointer is taken now and compared after
    // the switch back.
    FramebufferStateGLES* secondState = Device().GetContextRecord();
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().Clear(kGfxClearColor, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
    const FramebufferHandleGLES secondFramebuffer = secondState->GetBoundFramebuffer();
    // The handle carries its context next to the GL name. Two contexts may hand out the same name,
    // and the context keeps such handles unequal.
    EXPECT_EQ(secondFramebuffer.context, second);
    ActivateBackBuffer();

    // Back on the main context: its own object for the same target, and the same pixels.
    ASSERT_TRUE(GLContextMakeCurrent(ShellMainDisplayContextGLES()));
    Device().ResetRenderContextState(kGLMainContext);
    ASSERT_NE(Device().GetContextRecord(), secondState);
    Device().SetRenderTargets(Setup(color, nullptr));
    Device().BeforeDrawCall();
    EXPECT_NE(Framebuffers().GetBoundFramebuffer(), secondFramebuffer);
    // Nothing was cleared on this context, so the blue comes from the shared texture that the
    // second context rendered.
    EXPECT_TRUE(Near(ReadOne(5, 5), {0, 0, 255, 255}));
    ActivateBackBuffer();
    // Destroyed while the main context is current. The second context's framebuffer cannot be
    // deleted from here, because framebuffer names belong to their own context.
    Device().DestroyRenderSurface(color);

    // The second context drops its object for the destroyed surface when it next resets to its window.
    ASSERT_TRUE(GLContextMakeCurrent(second));
    Device().ResetRenderContextState(second);
    // Switching back is not enough to delete the stale object; HandleInvalidState below does the
    // clean-up while its owner is current.
    EXPECT_TRUE(IsFramebuffer(secondFramebuffer.name));
    EXPECT_TRUE(Device().HandleInvalidState());
    EXPECT_FALSE(IsFramebuffer(secondFramebuffer.name));
    EXPECT_TRUE(NoGLError());

    // Leaves the second context before destroying it, then clears the window to show that the main
    // context still works.
    ASSERT_TRUE(GLContextMakeCurrent(ShellMainDisplayContextGLES()));
    Device().ResetRenderContextState(kGLMainContext);
    GLContextDestroy(second);
    Device().Clear(kGfxClearColor, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    EXPECT_TRUE(Near(ReadOne(1, 1), {255, 255, 255, 255}));
    EXPECT_TRUE(NoGLError());
}

TEST_F(FramebufferStateGLESTest, DiscardedContentsAreClearedInsteadOfLoadedOnClearingTilers)
{
    ASSERT_NE(Start(), nullptr);
    GraphicsCaps& caps = GetGraphicsCaps();
    // Both capability flags are set before any target is bound, so each bind below runs with them
    // in force.
    caps.clearRenderTargetsOnLoad = true;
    caps.gles.isPowerVROrMali = true; // where a clear is the cheap way to skip loading a target
    RenderSurfaceHandle kept = MakeColorTarget(8, 8);
    RenderSurfaceHandle discarded = MakeColorTarget(8, 8);
    // Both targets start out red, so any later difference comes from the discard alone.
    for (RenderSurfaceHandle target : {kept, discarded})
    {
        Device().SetRenderTargets(Setup(target, nullptr));
        Device().Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    }
    ActivateBackBuffer();
    Device().DiscardContents(discarded);
    // The discard only marks the surface with load action 2; the clear waits until the target is
    // bound again.
    EXPECT_EQ(discarded->loadAction, 2);

    struct Case
    {
        RenderSurfaceHandle target;
        // The discarded target is expected to come back opaque black, the kept one still red.
        Pixel expected;
    };
    for (const Case& c : {Case{kept, {255, 0, 0, 255}}, Case{discarded, {0, 0, 0, 255}}})
    {
        Device().SetRenderTargets(Setup(c.target, nullptr));
        // Binds the target without an explicit clear, so whatever is read comes from the load
        // action.
        Device().BeforeDrawCall();
        EXPECT_TRUE(Near(ReadOne(4, 4), c.expected)) << (c.target == kept ? "kept" : "discarded");
        // The action returns to 0 after the bind; if it stayed at 2, the next bind would wipe what
        // had been rendered since.
        EXPECT_EQ(c.target->loadAction, 0); // acted on once
    }

    ActivateBackBuffer();
    Device().DestroyRenderSurface(kept);
    Device().DestroyRenderSurface(discarded);
    EXPECT_TRUE(NoGLError());
}

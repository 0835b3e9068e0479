/*
 * Checks the GL ES layer from its pure helpers up to a running context on Mesa's software
 * rasteriser. The level, parser and error-text tests need no GL context and call free functions
 * with fixed inputs. The GLESApiLayerTests cases go through the fixture: command-line options and
 * context defaults are set first, then a start at a requested level fills the entry points and the
 * shared capability record, and the assertions read both. Because that record, the command line
 * and the context defaults are process-wide, the fixture's teardown resets them after each case.
 * The last part provokes real GL errors and labels a texture to check reporting and gating.
 */
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GLESCaps.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestFixture.h"

// --- levels ---

TEST(GLESContextLevelTests, ClampFollowsTheReportedVersion)
{
    struct Case
    {
        int requested, major, minor, expected;
    };
    // The request also picks the family of the result: a 3.2 context gives 4 for a request of 4
    // but 5 for a request of 12. Desktop requests step down with the version, so 12 on 4.1 becomes
    // 8 and on 3.3 becomes 6. Version 1.0 leaves the request of 12 as it is.
    const Case cases[] = {
        {3, 3, 0, 2},   // ES 3.1 asked of a 3.0 context runs at 3.0
        {2, 3, 1, 2},   // a lower request is kept
        {2, 3, 2, 2},   // Mesa's ES 3.2 at the ES 3 renderer's level
        {4, 3, 2, 4},
        {1, 3, 2, 1},
        {4, 2, 0, 1},
        {12, 4, 5, 12},
        {12, 4, 1, 8},
        {12, 3, 2, 5},
        {12, 3, 3, 6},
        {12, 1, 0, 12},
    };
    // Each row prints its inputs on failure, since the loop would otherwise report the same source
    // line for all of them.
    for (const Case& c : cases)
        EXPECT_EQ(ClampGLESContextLevel(c.requested, c.major, c.minor), c.expected)
            << c.requested << " on " << c.major << "." << c.minor;
}

TEST(GLESContextLevelTests, RendererRequestsItsLevel)
{
    // The second argument matters for the ES 3.x renderer: 3, 4 and 5 select ES 3.0, 3.1 and 3.1
    // AEP. The ES 2.0 renderer returns its own level although 3 is passed.
    EXPECT_EQ(GetRequestedGLESContextLevel(kGfxRendererOpenGLES20, 3), kGLESContextES20);
    EXPECT_EQ(GetRequestedGLESContextLevel(kGfxRendererOpenGLES3x, 3), kGLESContextES30);
    EXPECT_EQ(GetRequestedGLESContextLevel(kGfxRendererOpenGLES3x, 4), kGLESContextES31);
    EXPECT_EQ(GetRequestedGLESContextLevel(kGfxRendererOpenGLES3x, 5), kGLESContextES31AEP);
    // Values outside 3 to 5, here 0 and 6, end at the highest ES level instead of failing.
    EXPECT_EQ(GetRequestedGLESContextLevel(kGfxRendererOpenGLES3x, 0), kGLESContextES31AEP);
    EXPECT_EQ(GetRequestedGLESContextLevel(kGfxRendererOpenGLES3x, 6), kGLESContextES31AEP);
    EXPECT_EQ(GetRequestedGLESContextLevel(kGfxRendererOpenGLCore, 0), kGLESContextGL45);
    // A renderer value with no level of its own gives kGLESContextNone.
    EXPECT_EQ(GetRequestedGLESContextLevel(static_cast<GfxDeviceRenderer>(9), 3), kGLESContextNone);
}

TEST(GLESContextLevelTests, NamesAndClampedNames)
{
    // The leading blank and the angle brackets belong to the returned text.
    EXPECT_STREQ(GetContextLevelName(0), " <OpenGL>");
    EXPECT_STREQ(GetContextLevelName(2), " <OpenGL ES 3.0>");
    EXPECT_STREQ(GetContextLevelName(4), " <OpenGL ES 3.1 AEP>");
    EXPECT_STREQ(GetContextLevelName(12), " <OpenGL 4.5>");
    // Writable arrays, because argv elements are char* and a string literal does not convert to
    // that.
    char program[] = "tavix-player";
    char clamped[] = "-force-clamped";
    char* arguments[] = {program, clamped};
    SetupCommandLine(2, arguments);
    // Level 0 keeps its plain name even when clamped; the other levels tested gain the "(no
    // extensions)" suffix.
    EXPECT_STREQ(GetContextLevelName(0), " <OpenGL>");
    EXPECT_STREQ(GetContextLevelName(1), " <OpenGL ES 2.0 (no extensions)>");
    EXPECT_STREQ(GetContextLevelName(5), " <OpenGL 3.2 (no extensions)>");
    // The command line is process-wide and this test has no fixture to reset it, so without this
    // call the clamped option would still be set for later tests.
    SetupCommandLine(0, nullptr);
}

// --- parsers ---

TEST(GLESParserTests, VersionText)
{
    struct Case
    {
        const char* text;
        int number;
        const char* driver;
        const char* full;
    };
    // The number is the ES major version, and the driver part is what follows the version, or
    // "n/a" when nothing does. Runs of blanks before the version are accepted, and blanks inside
    // the driver part are kept. Text without the ES form gives 0, and "OpenGL " is put in front
    // only if the text lacks it, so "4.6.0 NVIDIA 535" becomes "OpenGL 4.6.0 NVIDIA 535". An
    // oversized number stops at 999999 instead of overflowing.
    const Case cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", 3, "Mesa 22.3.6", "OpenGL ES 3.2 Mesa 22.3.6"},
        {"OpenGL ES 3.0 build 1.2  (blanks kept)", 3, "build 1.2  (blanks kept)", "OpenGL ES 3.0 build 1.2  (blanks kept)"},
        {"OpenGL  ES   2.0", 2, "n/a", "OpenGL  ES   2.0"},
        {"OpenGL ES-CM 1.1 x", 0, "n/a", "OpenGL ES-CM 1.1 x"},
        {"OpenGL ES", 0, "n/a", "OpenGL ES"},
        {"4.6.0 NVIDIA 535", 0, "n/a", "OpenGL 4.6.0 NVIDIA 535"},
        {"", 0, "n/a", "OpenGL "},
        {"OpenGL ES 99999999999999 x", 999999, "x", "OpenGL ES 99999999999999 x"},
    };
    for (const Case& c : cases)
    {
        const GLVersionInfo info = ParseGLVersionText(c.text);
        EXPECT_EQ(info.glesVersionNumber, c.number) << c.text;
        EXPECT_EQ(info.driverVersion, c.driver) << c.text;
        EXPECT_EQ(info.fullVersion, c.full) << c.text;
    }
    // glGetString returns null when no context is current, so the parser has to accept null.
    EXPECT_EQ(ParseGLVersionText(nullptr).glesVersionNumber, 0);
}

TEST(GLESParserTests, ExtensionListMatchesWholeWords)
{
    // The longer name stands before its own prefix on purpose: a search that gave up after the
    // first partial hit would miss the exact GL_OES_texture_float behind it.
    const char* list = "GL_OES_texture_float_linear GL_OES_texture_float GL_EXT_a";
    EXPECT_TRUE(ExtensionListHasName(list, "GL_OES_texture_float"));
    EXPECT_TRUE(ExtensionListHasName(list, "GL_OES_texture_float_linear"));
    EXPECT_TRUE(ExtensionListHasName(list, "GL_EXT_a"));
    EXPECT_FALSE(ExtensionListHasName("GL_OES_texture_float_linear", "GL_OES_texture_float"));
    // The start of the word counts as well as its end; here the name matches up to the end of the
    // list but begins in the middle of a word.
    EXPECT_FALSE(ExtensionListHasName("XGL_OES_texture_float", "GL_OES_texture_float"));
    EXPECT_FALSE(ExtensionListHasName(list, "GL_OES"));
    EXPECT_FALSE(ExtensionListHasName(nullptr, "GL_EXT_a"));
    // An empty name is a substring of any text, so it needs its own rejection.
    EXPECT_FALSE(ExtensionListHasName(list, ""));
}

// --- entry points and extensions on Mesa ---

TEST(GLESResolverTests, UnknownNamesResolveToNull)
{
    // A plain TEST does not run the fixture's suite set-up, so the Mesa environment is prepared
    // here before the first GL lookup.
    UseHeadlessMesa();
    EXPECT_EQ(ResolveGLFunction("glNoSuchEntryPointAnywhere"), nullptr);
    EXPECT_NE(ResolveGLFunction("glDrawArrays"), nullptr);
}

using GLESApiLayerTests = GLESTest;

TEST_F(GLESApiLayerTests, ES3RendererRunsAtLevel2OnMesa)
{
    StartOrFail(GetRequestedGLESContextLevel(kGfxRendererOpenGLES3x, 3));
    EXPECT_EQ(m_Level, kGLESContextES30);
    EXPECT_EQ(Caps().glesContextLevel, kGLESContextES30);
    EXPECT_EQ(gGLESApi, m_Api.get());
    EXPECT_NE(m_Api->context, kGLNoContext);
    // Start-up leaves the new context current on this thread, which the direct GL calls in the
    // other tests depend on.
    EXPECT_EQ(m_Api->context, static_cast<GLContextID>(GLContextGetCurrent()));

    // Every core entry point the ES 3.2 library exports is in its slot; the never-filled slots stay null.
    EXPECT_NE(Api().glDrawElementsBaseVertex, nullptr);
    EXPECT_NE(Api().glGetStringi, nullptr);
    // Comparing with the dynamic linker's answer shows that the slot holds the library's exported
    // function itself and not a wrapper.
    EXPECT_EQ(reinterpret_cast<void*>(Api().glDrawArrays), dlsym(RTLD_DEFAULT, "glDrawArrays"));
    EXPECT_EQ(Api().reserved129, nullptr);
    EXPECT_EQ(Api().compressedTexImage3D, nullptr);
    EXPECT_EQ(Api().vertexAttribKind3Pointer, nullptr);
    // Desktop-only names are not in an ES library.
    EXPECT_EQ(Api().glDrawBuffer, nullptr);
    EXPECT_EQ(Api().glClearDepth, nullptr);

    // The caps report of start-up.
    EXPECT_NE(m_ConsoleText.find("Renderer: " + Caps().rendererName + "\n"), std::string::npos);
    EXPECT_NE(m_ConsoleText.find("Version:  OpenGL ES 3."), std::string::npos);
    EXPECT_NE(m_ConsoleText.find("GLES:     3\n"), std::string::npos);
    // Start-up leaves no GL error behind (the format probes included).
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
}

// ctest runs many suites at once, each counted as one processor: a context made in a suite rasterises
// on the thread that draws, with no rasteriser thread per core beside it.
TEST_F(GLESApiLayerTests, ASuitesContextDrawsWithoutRasteriserThreads)
{
    StartOrFail(kGLESContextES30);
    std::vector<std::string> rasterisers;
    // Linux lists each thread of the process as a directory here, with the thread's name in its
    // comm file. A thread that ends before its file is opened leaves the name empty and is not
    // counted.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name.rfind("llvmpipe-", 0) == 0)
            rasterisers.push_back(name);
    }
    // Without this check the empty list would also pass on a different driver, whose threads carry
    // other names.
    ASSERT_NE(Caps().rendererName.find("llvmpipe"), std::string::npos) << Caps().rendererName;
    // The streamed message is evaluated only on failure, when the list has at least one element,
    // so front() is not called on an empty vector.
    EXPECT_TRUE(rasterisers.empty()) << rasterisers.size() << " rasteriser threads, the first " << rasterisers.front();
    // The first frame's draw is rasterised all the same.
    Api().glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    Api().glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    // Reading back forces the clear to be carried out. The buffer starts at zero, so a green value
    // of 255 can only come from the framebuffer.
    Api().glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
}

TEST_F(GLESApiLayerTests, ExtensionQueriesAndString)
{
    StartOrFail(kGLESContextES30);
    const std::string extensions = Api().GetExtensionString();
    ASSERT_FALSE(extensions.empty());
    // With a blank before the first name too, a search for blank plus name finds an extension at
    // any position, as the next check does.
    EXPECT_EQ(extensions[0], ' ');
    EXPECT_NE(extensions.find(" GL_OES_mapbuffer"), std::string::npos);
    EXPECT_TRUE(Api().QueryExtension("GL_OES_mapbuffer"));
    // A prefix of an advertised name must not count as that extension.
    EXPECT_FALSE(Api().QueryExtension("GL_OES_map"));
    EXPECT_FALSE(Api().QueryExtension("GL_TAVIX_made_up"));
    // An extension-only entry point of an advertised extension comes from the driver.
    EXPECT_NE(Api().glMapBufferOES, nullptr);
    EXPECT_STREQ(Api().GetDriverString(2), Caps().versionText.c_str());
    // An index without a string gives empty text, not null, so callers can use the result
    // directly.
    EXPECT_STREQ(Api().GetDriverString(7), "");
}

TEST_F(GLESApiLayerTests, NoExtensionsLeavesGatedEntryPointsAndCapsOff)
{
    // Options have to be set before the start, because entry points and caps are settled during
    // it. The driver still advertises GL_OES_mapbuffer, as the previous test shows, so the null
    // slot comes from the option.
    UseArguments({"-no-extensions"});
    StartOrFail(kGLESContextES30);
    EXPECT_FALSE(Api().QueryExtension("GL_OES_mapbuffer"));
    EXPECT_EQ(Api().glMapBufferOES, nullptr);
    EXPECT_EQ(Api().glLabelObjectEXT, nullptr);
    EXPECT_FALSE(Caps().gles.hasDebugLabelEXT);
    EXPECT_FALSE(Caps().gles.hasSRGBDecode);
    EXPECT_FALSE(Caps().gles.hasMapBuffer);
    // What the level itself guarantees stays on.
    EXPECT_TRUE(Caps().gles.hasMapBufferRange);
    EXPECT_TRUE(Caps().gles.hasFenceSync);
}

TEST_F(GLESApiLayerTests, Level1ReadsTheExtensionStringAndTakesVersion2)
{
    // The context description stays at its defaults here; the level alone makes the caps report
    // version 2.0.
    StartOrFail(kGLESContextES20);
    EXPECT_EQ(m_Level, kGLESContextES20);
    EXPECT_EQ(Caps().glMajorVersion, 2);
    EXPECT_EQ(Caps().glMinorVersion, 0);
    EXPECT_EQ(Caps().shaderLevel, 30);
    ASSERT_EQ(Caps().supportedProgramTypeCount, 1);
    EXPECT_EQ(Caps().supportedProgramTypes[0], 5);
    EXPECT_TRUE(Api().QueryExtension("GL_OES_mapbuffer"));
    EXPECT_FALSE(Api().QueryExtension("GL_OES_map"));
    // At level 1 the driver's own string is passed on unchanged.
    EXPECT_EQ(Api().GetExtensionString(), Api().GetDriverString(3));
    EXPECT_TRUE(Caps().gles.isES2);
    EXPECT_EQ(Caps().maxTransformFeedbackBuffers, 0);
    // ES 2 keeps the extension rule for comparison sampling.
    EXPECT_EQ(Caps().gles.hasShadowSamplers, Api().QueryExtension("GL_EXT_shadow_samplers"));
    EXPECT_EQ(Caps().hasNativeShadowMaps, Caps().gles.hasShadowSamplers);
}

TEST_F(GLESApiLayerTests, ES2ContextAtLevel1StartsCleanly)
{
    GLContextDesc desc;
    desc.esMajorVersion = 2;
    // The defaults are read when the context is created, so they must be set before the start;
    // teardown puts them back.
    SetGLContextDefaults(desc);
    StartOrFail(kGLESContextES20);
    // rfind with position 0 tests for a prefix: it looks for a match at the start only.
    EXPECT_EQ(Caps().versionText.rfind("OpenGL ES ", 0), 0u) << Caps().versionText;
    EXPECT_FALSE(Caps().gles.hasUniformBuffers);
    EXPECT_FALSE(Caps().gles.hasSamplerObjects);
    EXPECT_TRUE(Api().stateCacheValid);
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
}

// --- capability detection ---

TEST_F(GLESApiLayerTests, CapsOfAnES30Context)
{
    StartOrFail(kGLESContextES30);
    const GraphicsCaps& caps = Caps();
    EXPECT_FALSE(caps.gles.hasVertexArrayObjects); // ES 3.0 is excluded
    EXPECT_TRUE(caps.gles.hasFenceSync);
    EXPECT_TRUE(caps.gles.hasTextureStorage);
    // The shader level follows the context level: 30 at ES 2.0, 40 at ES 3.0 and 50 at ES 3.1, as
    // the tests for those levels check.
    EXPECT_EQ(caps.shaderLevel, 40);
    ASSERT_EQ(caps.supportedProgramTypeCount, 1);
    EXPECT_EQ(caps.supportedProgramTypes[0], 4);
    EXPECT_EQ(caps.gles.glesVersionNumber, 3);
    EXPECT_NE(caps.driverText, "n/a");
    EXPECT_TRUE(caps.gles.isPowerVR); // whatever the renderer says on this platform
    EXPECT_TRUE(caps.gles.isPowerVROrMali);
    EXPECT_EQ(caps.gles.textureSwizzleMode, 2);
    EXPECT_EQ(caps.gles.uploadBufferTarget, 2);
    EXPECT_TRUE(caps.gles.hasSeparateReadDrawFramebuffers);
    EXPECT_FALSE(caps.gles.hasSeamlessCubemap);
    EXPECT_FALSE(caps.gles.hasPolygonMode);
    EXPECT_EQ(caps.gles.attachmentFramebufferTarget, static_cast<uint32_t>(GL_FRAMEBUFFER));
    EXPECT_EQ(caps.npotTextures, 2);
    EXPECT_EQ(caps.defaultableVertexChannels, 0x86);
    EXPECT_GT(caps.videoMemoryMB, 0.0f);
    // Limits as read and capped.
    EXPECT_GE(caps.maxTextureSize, 2048);
    EXPECT_EQ(caps.maxVertexAttribs, 15); // llvmpipe reports more than 15
    EXPECT_GE(caps.maxRenderTargets, 1);
    EXPECT_LE(caps.maxRenderTargets, 8);
    EXPECT_LE(caps.maxTextureUnits, 32);
    EXPECT_GE(caps.maxSamples, 1);
    EXPECT_EQ(caps.maxRandomWriteTargets, 0); // no compute at level 2
    // Formats: always-on rows, ETC2 at ES 3, the probes on llvmpipe's complete framebuffers.
    EXPECT_TRUE(caps.textureFormatSupported[4]);
    EXPECT_TRUE(caps.textureFormatSupported[45]);
    EXPECT_FALSE(caps.textureFormatSupported[2]);
    EXPECT_FALSE(caps.textureFormatSupported[21]) << "YUY2 has no GL format row";
    EXPECT_TRUE(caps.renderTextureFormatSupported[0]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[4]);
    EXPECT_TRUE(caps.renderTextureFormatSupported[17]);
    EXPECT_FALSE(caps.renderTextureFormatSupported[10]);
}

TEST_F(GLESApiLayerTests, ES31ContextHasComputeAndVertexArrays)
{
    StartOrFail(kGLESContextES31);
    EXPECT_EQ(m_Level, kGLESContextES31);
    EXPECT_TRUE(Caps().hasComputeShaders);
    EXPECT_TRUE(Caps().gles.hasVertexArrayObjects);
    EXPECT_EQ(Caps().shaderLevel, 50);
    ASSERT_EQ(Caps().supportedProgramTypeCount, 2);
    EXPECT_EQ(Caps().supportedProgramTypes[1], 3);
    EXPECT_GT(Caps().maxRandomWriteTargets, 0);
    EXPECT_TRUE(Caps().randomWriteFormatSupported[0]);
    EXPECT_FALSE(Caps().randomWriteFormatSupported[8]); // desktop only
    // The main record got its own vertex array object, bound as the default.
    EXPECT_NE(m_Registry->GetMainRecord()->vertexArray.name, 0u);
    // Get starts from -1, so a query that fails and writes nothing cannot pass for the object's
    // name.
    EXPECT_EQ(Get(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(m_Registry->GetMainRecord()->vertexArray.name));
}

TEST_F(GLESApiLayerTests, ForceClampedSkipsExtensionsButNotLabelsOrShadowSamplers)
{
    UseArguments({"-force-clamped"});
    StartOrFail(kGLESContextES30);
    EXPECT_TRUE(Caps().gles.forceClamped);
    EXPECT_FALSE(Caps().gles.hasSRGBDecode);
    EXPECT_FALSE(Caps().hasSparseTextures);
    EXPECT_FALSE(Caps().gles.hasNVCoverageSample);
    EXPECT_EQ(Caps().gles.hasDebugLabelEXT, Api().QueryExtension("GL_EXT_debug_label"));
    // Comparison sampling is core in ES 3, so clamping never takes it away.
    EXPECT_TRUE(Caps().gles.hasShadowSamplers);
    EXPECT_FALSE(Caps().textureFormatSupported[10]); // S3TC only through an extension
}

// The ES 2 half of the rule is asserted in Level1ReadsTheExtensionStringAndTakesVersion2; this
// test covers the ES 3 half.
TEST_F(GLESApiLayerTests, ShadowSamplersAreCoreInES3AndAnExtensionInES2)
{
    StartOrFail(kGLESContextES30);
    EXPECT_TRUE(Caps().gles.hasShadowSamplers);
    EXPECT_TRUE(Caps().hasNativeShadowMaps);
    EXPECT_TRUE(Caps().renderTextureFormatSupported[3]);
}

// --- failures ---

TEST_F(GLESApiLayerTests, NoCurrentContextFailsStartUpWithoutACrash)
{
    UseHeadlessMesa();
    GetGraphicsCaps() = GraphicsCaps{};
    // Handle 0 releases the current context, which leaves the layer without one to query.
    ASSERT_TRUE(GLContextMakeCurrent(0));
    // A local layer is initialised directly, because Start goes through InitGLESDeviceContext,
    // which sets up a context first.
    GLESApiLayer api;
    GLESContextLevel level = kGLESContextES30;
    LogCapture log;
    EXPECT_FALSE(api.Init(level)); // glGetString(GL_VERSION) is null without a context
    EXPECT_EQ(log.CountContaining("reports no version"), 1u);
}

TEST_F(GLESApiLayerTests, ContextCreationFailureFailsStartUp)
{
    GLContextDesc desc;
    // There is no OpenGL ES 9, so creation fails whatever driver is installed.
    desc.esMajorVersion = 9;
    SetGLContextDefaults(desc);
    LogCapture log;
    // Plain Start is used because failure is the expected result here.
    EXPECT_FALSE(Start(kGLESContextES30));
    EXPECT_EQ(log.CountContaining("no GL context could be created"), 1u);
}

// --- the error check and labels ---

namespace
{
// It never returns GL_NO_ERROR, so a loop that reads errors until none is left would not end
// without a cut-off.
GLenum EndlessErrors()
{
    return GL_INVALID_VALUE;
}
} // namespace

TEST_F(GLESApiLayerTests, ErrorCheckReportsAndClears)
{
    StartOrFail(kGLESContextES30);
    // Capturing begins after start-up, so messages from the start do not enter the counts below.
    LogCapture log;
    EXPECT_TRUE(CheckGLError(Api(), nullptr, "file", 1));
    EXPECT_EQ(log.Count(), 0u);

    Api().glEnable(0x1234); // a real error from the driver
    EXPECT_FALSE(CheckGLError(Api(), "PREFIX", "file", 2));
    // A given prefix is joined to the text with a colon and a blank; with a null prefix, as in the
    // check further down, the text stands alone.
    EXPECT_EQ(log.CountContaining("PREFIX: GL_INVALID_ENUM: enum argument out of range", kLogTypeAssert), 1u);
    EXPECT_TRUE(CheckGLError(Api(), nullptr, "file", 3)); // drained

    log.Clear();
    Api().glUseProgram(0xFFFF); // not a program
    EXPECT_FALSE(CheckGLError(Api(), nullptr, "file", 4));
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "GL_INVALID_VALUE: Numeric argument out of range");

    // Mesa keeps one error at a time; the cut-off for a driver that never stops is shown with a
    // stand-in error source, the only slot these tests replace.
    log.Clear();
    Api().glGetError = &EndlessErrors;
    ConsoleCapture console;
    EXPECT_FALSE(CheckGLError(Api(), nullptr, "file", 5));
    // Ten errors stay within the limit and the eleventh exceeds it, so eleven are logged before
    // the check stops. The notice about stopping goes to the console, not to the log.
    EXPECT_EQ(log.CountContaining("GL_INVALID_VALUE"), 11u);
    EXPECT_EQ(console.Count("GLES: error count exceeds 10, stop reporting errors\n"), 1u);
    Api().glGetError = nullptr;
    EXPECT_TRUE(CheckGLError(Api(), nullptr, "file", 6)); // no entry point: no errors
}

TEST(GLErrorTextTests, Texts)
{
    EXPECT_STREQ(GetGLErrorText(0x505), "GL_OUT_OF_MEMORY: Not enough memory left to execute command");
    EXPECT_STREQ(GetGLErrorText(0x506),
                 "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command");
    EXPECT_STREQ(GetGLErrorText(0x503), "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow");
    // An unlisted code still gives readable text, so the result can go straight into a message.
    EXPECT_STREQ(GetGLErrorText(0x999), "Unknown error");
}

TEST_F(GLESApiLayerTests, LabelsOnlyWithTheLabelExtension)
{
    StartOrFail(kGLESContextES30);
    GLuint texture = 0;
    Api().glGenTextures(1, &texture);
    // glGenTextures only reserves a name; the texture object comes into being at its first bind,
    // and a label needs an existing object.
    Api().BindTexture(texture, 2);
    char label[32] = "untouched";
    int length = -1;
    if (Caps().gles.hasDebugLabelEXT)
    {
        // The number before the text is its length, 5 for "stone", and the same length must come
        // back from the query.
        SetObjectLabel(Api(), 7, texture, 5, "stone");
        GetObjectLabel(Api(), 7, texture, sizeof(label), &length, label);
        EXPECT_EQ(length, 5);
        EXPECT_STREQ(label, "stone");
    }
    // Clearing the cap shows that it gates both calls, even when the driver has the extension.
    Caps().gles.hasDebugLabelEXT = false;
    // The buffer may hold "stone" by now, so the marker is written again; if it survives, the
    // gated query wrote nothing.
    std::strcpy(label, "untouched");
    SetObjectLabel(Api(), 7, texture, 4, "sand");
    GetObjectLabel(Api(), 7, texture, sizeof(label), &length, label);
    EXPECT_STREQ(label, "untouched");
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
    Api().glDeleteTextures(1, &texture);
}

// Streamed textures on the real driver: stored forms without pixels plus a resource file of pixel
// ranges, uploaded through the asynchronous upload manager and sampled back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialization/Persistence/LoadOperation.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Formats/TextureDecompression.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"

namespace
{
// Limit for PumpUntilDone only; the other tests bound their loops by a count of steps or frames.
constexpr std::chrono::seconds kUploadDeadline{30};
// The stored form of source with its pixels replaced by a stream range (offset, size, path). The
// form holds the pixel byte count, the pixels (aligned to 4), the stream range (empty path), then
// whatever a derived class adds.
std::vector<uint8_t> StreamedForm(Texture2D& source, uint32_t offset, uint32_t size, const std::string& path)
{
    // The count and pixels are found by content, since the length of what precedes them isn't
    // known here. The search runs backwards from the last place where a four-byte count plus the
    // pixels still fits. The subtraction is unsigned, so the form has to be at least that long.
    const std::vector<uint8_t> bytes = WriteWithOptions(TransferOptions(0), [&](StreamWriter& writer) { source.VirtualTransfer(writer); });
    const SharedTextureData& data = *source.GetCPUData();
    const uint32_t dataBytes = static_cast<uint32_t>(data.GetImageSize() * data.GetImageCount());
    size_t prefix = bytes.size();
    for (size_t p = bytes.size() - dataBytes - 4 + 1; p-- > 0;)
    {
        uint32_t stored = 0;
        std::memcpy(&stored, bytes.data() + p, 4);
        if (stored == dataBytes && std::memcmp(bytes.data() + p + 4, data.GetData(), dataBytes) == 0)
        {
            prefix = p;
            break;
        }
    }
    // If nothing matched, prefix still equals the full length and this check fails.
    EXPECT_LT(prefix, bytes.size());
    // Skips the old count, the pixels, their padding to 4 and the 12 bytes of the empty range
    // (offset, size, path length). With prefix 100 and 50 pixel bytes: 154 rounds up to 156, and
    // the tail starts at 168.
    const size_t tail = ((prefix + 4 + dataBytes + 3) & ~size_t(3)) + 12;
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(prefix));
    // A pixel count of zero needs no pixel bytes and no padding, so the range fields follow
    // directly.
    AppendBytes<uint32_t>(out, 0);
    AppendBytes<uint32_t>(out, offset);
    AppendBytes<uint32_t>(out, size);
    AppendBytes<int32_t>(out, static_cast<int32_t>(path.size()));
    out.insert(out.end(), path.begin(), path.end());
    // The path is padded like the pixels. The tail was cut at a multiple of 4 as well, so the
    // fields a derived class adds keep their alignment.
    while (out.size() % 4 != 0)
        out.push_back(0);
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(tail), bytes.end());
    return out;
}

// What texelFetch answers for one texel of a format, as RGBA8.
Pixel Expected(TextureFormat format, const uint8_t* texel)
{
    // A format without colour reads as black and one without alpha reads as opaque, hence the
    // constants. Compressed formats don't come here directly: ExpectedLevel0 decodes them to
    // RGBA32 first.
    switch (format)
    {
    case kTexFormatAlpha8: return Pixel{0, 0, 0, texel[0]};
    case kTexFormatRGB24: return Pixel{texel[0], texel[1], texel[2], 255};
    default: return Pixel{texel[0], texel[1], texel[2], texel[3]};
    }
}
} // namespace

// Fixture for uploads that go from a resource file through the read and upload managers to a GL
// texture. A test typically builds a source with MakeSource, lets StreamedCopy move its pixels
// into the file, starts the upload on the copy and finishes it by stepping the manager or through
// OnAfterLoad. FetchLevel0 then draws the copy's texels into a row that is compared with
// ExpectedLevel0 of the source, so the source has to keep its CPU pixels until the end.
class AsyncUploadGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        ASSERT_NE(Start(), nullptr);
        // A reader that already exists is used as it is and left alone by TearDown; only one
        // created here is destroyed there.
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            m_OwnsReader = true;
        }
        CreateAsyncUploadManager();
        // The test's name keeps the files of different tests apart. A leftover is removed because
        // AppendResource opens in append mode and would write behind the old bytes.
        m_ResourcePath = testing::TempDir() + "asyncupload-" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".res";
        std::remove(m_ResourcePath.c_str());
    }
    void TearDown() override
    {
        // Textures go first, while the upload manager still exists, because destroying one can
        // have to wait for its upload. The reader goes after the upload manager that uses it.
        for (Object* object : m_Objects)
            DestroyAndFreeObject(object);
        m_Objects.clear();
        DestroyAsyncUploadManager();
        if (m_OwnsReader)
            DestroyAsyncReadManager();
        std::remove(m_ResourcePath.c_str());
        GfxDeviceGLESTest::TearDown();
    }

    // Appends bytes to the resource file; answers their offset.
    uint32_t AppendResource(const uint8_t* data, size_t size)
    {
        // Append mode creates the file when it is missing. The position right after opening is not
        // fixed by the C standard, so the seek comes before ftell. After a first block of 64 bytes
        // the next call answers 64. Closing the file flushes the bytes, so a read queued
        // afterwards finds them.
        FILE* file = std::fopen(m_ResourcePath.c_str(), "ab");
        EXPECT_NE(file, nullptr);
        std::fseek(file, 0, SEEK_END);
        const auto offset = static_cast<uint32_t>(std::ftell(file));
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        return offset;
    }

    // A streamed copy of source: its pixels go to the resource file, the copy reads the stored form.
    template <class T>
    T* StreamedCopy(T& source)
    {
        // The range covers all images of the source, so size times count, not one image. The
        // upload isn't started here: the caller calls StartAsyncUpload, or leaves it out on
        // purpose.
        const SharedTextureData& data = *source.GetCPUData();
        const size_t bytes = data.GetImageSize() * data.GetImageCount();
        const uint32_t offset = AppendResource(data.GetData(), bytes);
        const std::vector<uint8_t> form = StreamedForm(source, offset, static_cast<uint32_t>(bytes), m_ResourcePath);
        T* copy = NewObject<T>();
        // Listed before the form is read, so TearDown frees the copy whatever the read does.
        m_Objects.push_back(copy);
        ReadWithOptions<StreamReader>(form, TransferOptions(0), [&](StreamReader& reader) { copy->VirtualTransfer(reader); });
        return copy;
    }

    // Creates an object and hands its destruction to TearDown through m_Objects. A test that
    // destroys it earlier has to take it off the list first.
    template <class T>
    T* Make()
    {
        T* object = NewObject<T>();
        m_Objects.push_back(object);
        return object;
    }

    // Renders the texels of level 0 (width x height, row by row) of the bound texture in one row.
    std::vector<Pixel> FetchTexels(TextureID texture, const char* samplerType, const std::string& coordinate, int count)
    {
        // The coordinate argument is a whole vec4 expression, not just a position; it may use the
        // sampler t and the texel index i. Pixel centres lie at 0.5, 1.5 and so on, so truncating
        // gl_FragCoord.x gives i = 0 to count - 1.
        const TextureBinding binding{0, 0, texture};
        Device().SetTextures(0, 1, &binding);
        const std::string fragment = std::string("#version 300 es\nprecision highp float; precision highp ") + samplerType + ";\nuniform " +
                                     samplerType + " t; out vec4 c;\nvoid main(){ int i = int(gl_FragCoord.x); c = " + coordinate + "; }";
        // One triangle covers the whole target without a vertex buffer: ids 0, 1 and 2 give p =
        // (0,0), (2,0) and (0,2), which are the clip positions (-1,-1), (3,-1) and (-1,3).
        const char* vertex = "#version 300 es\nvoid main(){ vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
                             " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }";
        GLESApiLayer& api = Api();
        const GLuint program = api.glCreateProgram();
        for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment.c_str()}})
        {
            const GLuint shader = api.glCreateShader(kind);
            api.glShaderSource(shader, 1, &source, nullptr);
            api.glCompileShader(shader);
            api.glAttachShader(program, shader);
            // GL only marks an attached shader for deletion; it goes away with the program. A
            // shader that failed to compile shows up below as a failed link, which prints the
            // fragment source.
            api.glDeleteShader(shader);
        }
        api.glLinkProgram(program);
        GLint linked = 0;
        api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, 1) << fragment;
        GLuint target = 0, framebuffer = 0, vertexArray = 0;
        api.glGenTextures(1, &target);
        // The target is bound on unit 1 because unit 0 holds the texture under test, and binding
        // the target there would replace it. Unit 0 is made active again afterwards, and the
        // sampler uniform is set to 0.
        api.glActiveTexture(GL_TEXTURE1);
        api.glBindTexture(GL_TEXTURE_2D, target);
        // The target is a single row, so count must not exceed the driver's largest texture width.
        // RGBA8 keeps the sampled bytes exact for comparison.
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, count, 1);
        api.glActiveTexture(GL_TEXTURE0);
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        api.glGenVertexArrays(1, &vertexArray);
        api.glBindVertexArray(vertexArray);
        api.glUseProgram(program);
        api.glUniform1i(api.glGetUniformLocation(program, "t"), 0);
        // Culling or depth testing left on by earlier drawing could discard the triangle.
        api.glDisable(GL_CULL_FACE);
        api.glDisable(GL_DEPTH_TEST);
        api.glViewport(0, 0, count, 1);
        api.glDrawArrays(GL_TRIANGLES, 0, 3);
        // The count has to be at least 1, since the address of the first pixel is taken.
        std::vector<Pixel> pixels(static_cast<size_t>(count));
        api.glReadPixels(0, 0, count, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels[0].data());
        api.glDeleteVertexArrays(1, &vertexArray);
        api.glDeleteFramebuffers(1, &framebuffer);
        api.glDeleteTextures(1, &target);
        api.glDeleteProgram(program);
        // The raw calls changed the program, framebuffer, viewport and bindings without the device
        // knowing, so it must not go on trusting what it remembers of them.
        Device().InvalidateState();
        return pixels;
    }

    std::vector<Pixel> FetchLevel0(const Texture2D& texture, int width, int height)
    {
        // Turns the running index back into a position: with width 24, i = 30 is texel (6, 1).
        // texelFetch applies no filtering or wrapping. A height below the real one is fine and
        // fetches only the first rows.
        const std::string coordinate = "texelFetch(t, ivec2(i % " + std::to_string(width) + ", i / " + std::to_string(width) + "), 0)";
        return FetchTexels(texture.GetTextureID(), "sampler2D", coordinate, width * height);
    }

    // The texels a source texture's level 0 must show.
    static std::vector<Pixel> ExpectedLevel0(const Texture2D& source)
    {
        const SharedTextureData& data = *source.GetCPUData();
        const int width = data.GetWidth(), height = data.GetHeight();
        std::vector<Pixel> out;
        if (IsCompressedTextureFormat(data.GetFormat()))
        {
            // The decoder writes whole 4 x 4 blocks, so the buffer's sides are rounded up and rows
            // are indexed by rw, not width. For a width of 6, rw is 8 and texel (1, 2) starts at
            // byte (2 * 8 + 1) * 4 = 68. The padding columns and rows are left out of the result.
            const int rw = (width + 3) & ~3, rh = (height + 3) & ~3;
            std::vector<uint8_t> rgba(static_cast<size_t>(rw) * rh * 4);
            EXPECT_TRUE(DecompressNativeTextureFormat(data.GetFormat(), width, height, data.GetData(),
                                                      ComputeTextureSize(width, height, data.GetFormat()), rw, rh, rgba.data()));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    out.push_back(Expected(kTexFormatRGBA32, &rgba[(static_cast<size_t>(y) * rw + x) * 4]));
            return out;
        }
        // Uncompressed rows follow each other without padding, so the running index is enough:
        // texel 5 of an RGB24 image starts at byte 15.
        const int bpp = GetBytesPerPixel(data.GetFormat());
        for (int i = 0; i < width * height; ++i)
            out.push_back(Expected(data.GetFormat(), data.GetData() + static_cast<size_t>(i) * bpp));
        return out;
    }

    // A texture of the format and size with distinct bytes (block data: varied blocks).
    Texture2D* MakeSource(TextureFormat format, int width, int height, int seed)
    {
        Texture2D* source = Make<Texture2D>();
        EXPECT_TRUE(source->InitTexture(width, height, format, 0));
        // The write below goes through a const_cast, so the pixel data has to belong to this
        // texture alone first.
        source->UnshareCPUData();
        uint8_t* pixels = const_cast<uint8_t*>(source->GetCPUData()->GetData());
        const size_t bytes = source->GetCPUData()->GetImageSize();
        // Seed 3 and i = 40 give 1480 + 33 + 1 = 1514, which is 234 in a byte. The i >> 5 term
        // keeps the pattern from repeating every 256 bytes, so rows or blocks that land in the
        // wrong place show up, and the seed tells textures apart.
        for (size_t i = 0; i < bytes; ++i)
            pixels[i] = static_cast<uint8_t>((i * 37 + static_cast<size_t>(seed) * 11 + (i >> 5)) & 0xFF);
        // Both settings are stored in the form and so reach the streamed copy. The source itself
        // keeps its CPU pixels, which ExpectedLevel0 needs.
        source->SetFilterMode(kTexFilterNearest);
        source->SetIsReadable(false);
        return source;
    }

    // Runs the per-frame step until every handle is done (the reads finish meanwhile).
    static void PumpUntilDone(const std::vector<Texture2D*>& textures, int timeSliceMs)
    {
        // Bounded by time, not frames: conversion jobs on a loaded machine can take longer than any
        // fixed number of frames that return at once.
        const auto deadline = std::chrono::steady_clock::now() + kUploadDeadline;
        while (std::chrono::steady_clock::now() < deadline)
        {
            bool done = true;
            for (Texture2D* texture : textures)
                done = done && GetAsyncUploadManager()->IsUploadDone(texture->GetAsyncUploadHandle());
            if (done)
                return;
            // The arguments are the time slice in milliseconds, the ring size in megabytes and the
            // texture id to stop after, 0 here for no stop. Waiting for the oldest read afterwards
            // gives the next step data to work on instead of letting it spin.
            GetAsyncUploadManager()->AsyncResourceUpload(timeSliceMs, 4, 0);
            GetAsyncUploadManager()->WaitForOldestRead();
            std::this_thread::yield();
        }
        // This leaves only PumpUntilDone; the calling test goes on to its own checks.
        FAIL() << "uploads never finished";
    }

    // Names both the file AppendResource writes and the path stored in the stream ranges, so the
    // two always agree.
    std::string m_ResourcePath;
    // Objects TearDown destroys, each of which may be listed only once. Tests that destroy one
    // themselves erase it or clear the list.
    std::vector<Object*> m_Objects;
    bool m_OwnsReader = false;
};

TEST_F(AsyncUploadGLESTest, SixtyFourMixedTexturesLoadThroughThePreloadManagerAndSampleBackExactly)
{
    // The persistent manager is global, so the test destroys it at the end only if it created it
    // here.
    const bool ownsPersistence = GetPathNamePersistentManager() == nullptr;
    if (ownsPersistence)
        CreatePersistentManager();
    const TextureFormat formats[] = {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatAlpha8, kTexFormatETC_RGB4};
    const core::string filePath = (testing::TempDir() + "asyncupload-sixtyfour.assets").c_str();
    std::vector<Texture2D*> sources;
    SerializedFileWriter writer;
    for (int i = 0; i < 64; ++i)
    {
        const TextureFormat format = formats[i % 4];
        // Powers of two, odd NPOT sizes, and block data whose size is not a multiple of the block.
        const int width = i % 3 == 0 ? 16 : 3 + (i * 5) % 27;
        const int height = i % 5 == 0 ? 8 : 2 + (i * 3) % 13;
        Texture2D* source = MakeSource(format, width, height, i);
        sources.push_back(source);
        const SharedTextureData& data = *source->GetCPUData();
        // Unlike StreamedCopy, this sets the range on the source itself and leaves the stored form
        // to the file writer. The source's pixels stay in memory for the comparison at the end.
        StreamingInfo range;
        range.size = static_cast<uint32_t>(data.GetImageSize() * data.GetImageCount());
        range.offset = AppendResource(data.GetData(), range.size);
        range.path = m_ResourcePath.c_str();
        source->SetStreamData(range);
        source->SetName(("streamed" + std::to_string(i)).c_str());
        // Local ids start at 1 and follow the loop index. The lookup below uses the same i + 1, so
        // ids[i] belongs to sources[i].
        writer.AddObject(*source, i + 1);
    }
    ASSERT_TRUE(writer.WriteToFile(filePath));

    PathNamePersistentManager& manager = *GetPathNamePersistentManager();
    std::vector<int32_t> ids;
    for (int i = 0; i < 64; ++i)
        ids.push_back(manager.InstanceIDForPathAndLocalID(filePath.c_str(), i + 1));
    // Captures from before the load starts, so a message logged at any point of it breaks the zero
    // count below.
    LogCapture log;
    {
        PreloadManager preload;
        LoadOperation* operation = TAVIX_NEW(LoadOperation, MemoryLabel::Serialization);
        operation->SetInstanceIDs(ids.data(), static_cast<int>(ids.size()));
        preload.AddToQueue(operation);
        // The test takes no upload step of its own here, yet every upload has to be done
        // afterwards, so finishing them falls to the load itself. With a sleep of 0.2 ms per
        // round, the limit allows at least 4 seconds.
        for (int frame = 0; frame < 20000 && !operation->IsDone(); ++frame)
        {
            preload.UpdatePreloading();
            ThreadSleep(0.0002);
        }
        EXPECT_TRUE(operation->IsDone());
        preload.Stop();
        // The last use of the operation; IsDone has to be asked before this.
        operation->Release();
    }
    EXPECT_EQ(log.Count(), 0u);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto* texture = dynamic_cast<Texture2D*>(FindRegisteredObject(ids[i]));
        ASSERT_NE(texture, nullptr) << i;
        // The load created these textures, so they are added to the list by hand to be destroyed
        // with the rest.
        m_Objects.push_back(texture);
        EXPECT_TRUE(GetAsyncUploadManager()->IsUploadDone(texture->GetAsyncUploadHandle()));
        // The textures were stored as not readable, so no CPU copy may remain after the upload.
        EXPECT_TRUE(texture->GetCPUData() == nullptr);
        const Texture2D& source = *sources[i];
        const std::vector<Pixel> seen = FetchLevel0(*texture, source.GetDataWidth(), source.GetDataHeight());
        const std::vector<Pixel> expected = ExpectedLevel0(source);
        ASSERT_EQ(seen.size(), expected.size());
        // Mismatches are counted so that a bad texture gives one failure with its format and size,
        // not one for each texel.
        int wrong = 0;
        for (size_t p = 0; p < seen.size(); ++p)
            wrong += seen[p] != expected[p] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << "texture " << i << " format " << source.GetTextureFormat() << " " << source.GetDataWidth() << "x"
                            << source.GetDataHeight();
    }
    EXPECT_TRUE(NoGLError());
    // Everything finished: the next step frees the ring.
    GetAsyncUploadManager()->AsyncResourceUpload(2, 4, 0);
    EXPECT_TRUE(GetAsyncUploadManager()->IsIdle());
    // The loaded textures are destroyed before the persistent manager they came from. Clearing the
    // list keeps TearDown from destroying them again.
    for (Object* object : m_Objects)
        DestroyAndFreeObject(object);
    m_Objects.clear();
    if (ownsPersistence)
        DestroyPersistentManager();
    std::remove(filePath.c_str());
}

TEST_F(AsyncUploadGLESTest, StreamedCubeMapIsSampledAlongTheSixAxes)
{
    // Each face is one solid colour, so filtering within a face can't change the result, and
    // channels of 0 or 255 survive the trip through floats exactly. The order matches the
    // directions sampled below: +X, -X, +Y, -Y, +Z, -Z.
    const Pixel colors[6] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    Cubemap* source = Make<Cubemap>();
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatRGBA32, 0));
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<ColorRGBAf> fill(16, ColorRGBAf(colors[face][0] / 255.0f, colors[face][1] / 255.0f, colors[face][2] / 255.0f, 1));
        ASSERT_TRUE(source->SetPixels(0, 0, 4, 4, 16, fill.data(), 0, face));
    }
    // Repeat is set on purpose: the loaded copy must report clamp instead, which is checked below.
    source->SetWrapMode(kTexWrapRepeat);
    Cubemap* cube = StreamedCopy(*source);
    ASSERT_TRUE(cube->StartAsyncUpload());
    // No upload step is taken in this test, so OnAfterLoad has to wait for the read and finish the
    // upload before it returns.
    cube->OnAfterLoad(kAfterLoadFromFile);
    EXPECT_TRUE(GetAsyncUploadManager()->IsUploadDone(cube->GetAsyncUploadHandle()));
    EXPECT_EQ(cube->GetWrapMode(), kTexWrapClamp);
    const std::vector<Pixel> seen = FetchTexels(cube->GetTextureID(), "samplerCube",
                                                "texture(t, i == 0 ? vec3(1,0,0) : i == 1 ? vec3(-1,0,0) : i == 2 ? vec3(0,1,0) : i == 3 ? "
                                                "vec3(0,-1,0) : i == 4 ? vec3(0,0,1) : vec3(0,0,-1))",
                                                6);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(seen[face], colors[face]) << face;
    EXPECT_TRUE(NoGLError());
}

TEST_F(AsyncUploadGLESTest, ZeroSliceUploadsNothingTheStopIdEndsAStepAndTheWaitFinishes)
{
    Texture2D* source = MakeSource(kTexFormatRGBA32, 8, 8, 3);
    Texture2D* texture = StreamedCopy(*source);
    Texture2D* first = StreamedCopy(*MakeSource(kTexFormatRGBA32, 4, 4, 7));
    Texture2D* last = StreamedCopy(*MakeSource(kTexFormatRGBA32, 4, 4, 8));
    // The queue order matters: the step with the stop id must finish the first two textures and
    // leave the third.
    for (Texture2D* streamed : {texture, first, last})
        ASSERT_TRUE(streamed->StartAsyncUpload());
    // Waiting for reads in each round rules out missing data as the reason that nothing is
    // uploaded; only the zero slice holds the textures back.
    for (int frame = 0; frame < 20; ++frame)
    {
        GetAsyncUploadManager()->AsyncResourceUpload(0, 4, 0);
        GetAsyncUploadManager()->WaitForOldestRead();
    }
    for (Texture2D* streamed : {texture, first, last})
        EXPECT_FALSE(GetAsyncUploadManager()->IsUploadDone(streamed->GetAsyncUploadHandle()));
    // A slice with room for all of them ends right after the one with the stop id.
    GetAsyncUploadManager()->AsyncResourceUpload(10000, 4, first->GetTextureID());
    EXPECT_TRUE(GetAsyncUploadManager()->IsUploadDone(texture->GetAsyncUploadHandle()));
    EXPECT_TRUE(GetAsyncUploadManager()->IsUploadDone(first->GetAsyncUploadHandle()));
    EXPECT_FALSE(GetAsyncUploadManager()->IsUploadDone(last->GetAsyncUploadHandle()));
    // Nothing has stepped past the stop id, so the last texture is finished by OnAfterLoad alone.
    last->OnAfterLoad(kAfterLoadFromFile);
    EXPECT_TRUE(GetAsyncUploadManager()->IsUploadDone(last->GetAsyncUploadHandle()));
    EXPECT_EQ(FetchLevel0(*texture, 8, 8), ExpectedLevel0(*source));
}

TEST_F(AsyncUploadGLESTest, RequestLargerThanTheRingWaitsForItsOwnRing)
{
    // 1024 x 1024 RGBA32 is 4 MiB: with its one-pixel gap it does not fit the 4 MB ring.
    Texture2D* small = MakeSource(kTexFormatRGBA32, 64, 64, 1);
    Texture2D* large = MakeSource(kTexFormatRGBA32, 1024, 1024, 2);
    Texture2D* first = StreamedCopy(*small);
    Texture2D* second = StreamedCopy(*large);
    ASSERT_TRUE(first->StartAsyncUpload());
    ASSERT_TRUE(second->StartAsyncUpload());
    GetAsyncUploadManager()->AsyncResourceUpload(2, 4, 0);
    // 4u << 20 is 4194304 bytes, exactly the pixel size of the large texture, so any gap at all
    // makes it too big.
    EXPECT_EQ(GetAsyncUploadManager()->GetBufferCapacity(), 4u << 20);
    uint32_t largest = 0;
    for (int frame = 0; frame < 10000 && !GetAsyncUploadManager()->IsUploadDone(second->GetAsyncUploadHandle()); ++frame)
    {
        GetAsyncUploadManager()->AsyncResourceUpload(2, 4, 0);
        // The maximum is tracked after each step because the ring can be freed again once the
        // uploads are done, and a reading after the loop could miss its peak.
        largest = std::max(largest, GetAsyncUploadManager()->GetBufferCapacity());
        GetAsyncUploadManager()->WaitForOldestRead();
    }
    // The ring grew to the request's own size (rounded to 4) once the first was done.
    EXPECT_EQ(largest, (4u << 20) + 4);
    first->OnAfterLoad(kAfterLoadFromFile);
    second->OnAfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(FetchLevel0(*first, 64, 64), ExpectedLevel0(*small));
    // FetchTexels puts all texels in one row, so only the first of the 1024 rows is fetched. The
    // comparison runs to the end of seen and ignores the rest of the expected texels.
    const std::vector<Pixel> seen = FetchLevel0(*second, 1024, 1);
    const std::vector<Pixel> all = ExpectedLevel0(*large);
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), all.begin()));
}

TEST_F(AsyncUploadGLESTest, MissingFileAndMismatchedRangeFinishWithoutUpload)
{
    Texture2D* source = MakeSource(kTexFormatRGBA32, 4, 4, 5);
    source->SetName("ghost");
    Texture2D* texture = StreamedCopy(*source);
    // StreamedCopy has just written the file, so it is removed between building the copy and
    // queuing the read.
    std::remove(m_ResourcePath.c_str());
    {
        ConsoleCapture console;
        // Queuing still succeeds; the missing file is noticed only when the read runs.
        ASSERT_TRUE(texture->StartAsyncUpload());
        LogCapture log;
        texture->OnAfterLoad(kAfterLoadFromFile);
        // A failed read also has to end as done, or anything waiting on the handle would hang. The
        // failure is reported on the console by the read, and the upload adds no log message of
        // its own.
        EXPECT_TRUE(GetAsyncUploadManager()->IsUploadDone(texture->GetAsyncUploadHandle()));
        EXPECT_NE(console.Text().find("async texture load: failed to load ghost from " + m_ResourcePath + "\n"), std::string::npos)
            << console.Text();
        EXPECT_EQ(log.CountContaining("AsyncResourceUpload failed."), 0u);
    }

    // A stream range that is not image size x image count is refused when read: nothing is queued.
    const SharedTextureData& data = *source->GetCPUData();
    // A 4 x 4 RGBA32 image has 64 bytes and the range claims 64 + 16 = 80, the two numbers in the
    // expected message.
    const std::vector<uint8_t> form = StreamedForm(*source, 0, static_cast<uint32_t>(data.GetImageSize()) + 16, m_ResourcePath);
    Texture2D* wrong = Make<Texture2D>();
    LogCapture log;
    ReadWithOptions<StreamReader>(form, TransferOptions(0), [&](StreamReader& reader) { wrong->VirtualTransfer(reader); });
    EXPECT_EQ(log.CountContaining("Streamed texture 'ghost': image data of 64 bytes does not match its stream range of 80 bytes"), 1u);
    EXPECT_FALSE(wrong->StartAsyncUpload());

    // A streamed texture whose upload was never started has nothing to show.
    Texture2D* unstarted = StreamedCopy(*source);
    unstarted->OnAfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(log.CountContaining("No texture data available. Please mark the texture readable or don't instantiate it."), 1u);
    EXPECT_EQ(unstarted->GetCPUData(), nullptr);
}

TEST_F(AsyncUploadGLESTest, ARequestOfAnotherDimensionIsReadButReportedAsAFailedUpload)
{
    const std::vector<uint8_t> pixels(64, 0x5A);
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    // The request is filled in by hand, without a texture. The 64 bytes match 4 x 4 texels of 4
    // bytes, so the read succeeds and only the dimension in the packed bits can make the upload
    // fail.
    AsyncUploadRequest& request = *manager.GetFreeRequest();
    request.imageSize = pixels.size();
    request.imageCount = 1;
    request.width = request.height = 4;
    request.format = kTexFormatRGBA32;
    request.packed = 1u | (3u << AsyncUploadBits::kDimensionShift);
    request.fileOffset = AppendResource(pixels.data(), pixels.size());
    request.path = m_ResourcePath.c_str();
    const AsyncUploadHandle handle = manager.QueueUploadRequest(&request);
    LogCapture log;
    ConsoleCapture console;
    // Each round waits for the oldest read, so the limit only matters if the request never
    // finishes.
    for (int step = 0; step < 1000 && !manager.IsUploadDone(handle); ++step)
    {
        manager.AsyncResourceUpload(2, 4, 0);
        manager.WaitForOldestRead();
    }
    EXPECT_TRUE(manager.IsUploadDone(handle));
    // The failure is logged once and the handle still counts as done, so a waiting caller is
    // released.
    EXPECT_EQ(log.CountContaining("AsyncResourceUpload failed."), 1u);
    EXPECT_EQ(console.Text().find("async texture load"), std::string::npos); // the read itself worked
    EXPECT_TRUE(NoGLError());
}

TEST_F(AsyncUploadGLESTest, DestroyingATextureWaitsForItsUploadInFlight)
{
    Texture2D* source = MakeSource(kTexFormatRGBA32, 256, 256, 9);
    Texture2D* texture = StreamedCopy(*source);
    ASSERT_TRUE(texture->StartAsyncUpload());
    GetAsyncUploadManager()->AsyncResourceUpload(2, 4, 0);
    // The handle is copied because the texture it is asked from is gone after the destruction.
    const AsyncUploadHandle handle = texture->GetAsyncUploadHandle();
    // Taken off the list first, or TearDown would destroy the texture a second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), texture));
    DestroyAndFreeObject(texture);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle.request, handle.version));
    // One more step has to find nothing left in the queue that belongs to the destroyed texture.
    GetAsyncUploadManager()->AsyncResourceUpload(2, 4, 0);
    EXPECT_TRUE(GetAsyncUploadManager()->IsIdle());
    EXPECT_TRUE(NoGLError());
}

TEST_F(AsyncUploadGLESTest, TheMasterTextureLimitDropsLeadingLevelsOfAStreamedUpload)
{
    // 64 x 16 with 7 levels and a limit of 2: dropping two would leave an edge of 4, so one goes and
    // the device gets the 32 x 8 level first.
    Texture2D* source = Make<Texture2D>();
    ASSERT_TRUE(source->InitTexture(64, 16, kTexFormatRGBA32, Texture2D::kMipmapMask));
    ASSERT_EQ(source->GetCPUData()->GetMipCount(), 7);
    source->UnshareCPUData();
    uint8_t* pixels = const_cast<uint8_t*>(source->GetCPUData()->GetData());
    // Fills the whole mip chain, not just level 0. The i >> 7 term changes the pattern along it,
    // so a wrong starting level gives different texels.
    for (size_t i = 0; i < source->GetCPUData()->GetImageSize(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 29 + (i >> 7)) & 0xFF);
    source->SetFilterMode(kTexFilterNearest);
    Texture2D* texture = StreamedCopy(*source);
    // The limit is a static setting shared by all textures, so it is in force only from before the
    // upload starts until OnAfterLoad has finished it.
    Texture::SetMasterTextureLimit(2, false);
    ASSERT_TRUE(texture->StartAsyncUpload());
    texture->OnAfterLoad(kAfterLoadFromFile);
    Texture::SetMasterTextureLimit(0, false);

    // The size is passed out as a colour: 32 / 255 is stored in RGBA8 as the byte 32. This works
    // for sides up to 255.
    const std::vector<Pixel> size = FetchTexels(texture->GetTextureID(), "sampler2D", "vec4(vec2(textureSize(t, 0)) / 255.0, 0.0, 1.0)", 1);
    EXPECT_EQ(size[0], (Pixel{32, 8, 0, 255}));
    const std::vector<Pixel> seen = FetchLevel0(*texture, 32, 8);
    // Level 1 follows level 0 directly in the CPU data, so it starts at 64 * 16 * 4 = 4096.
    const uint8_t* level1 = source->GetCPUData()->GetData() + ComputeTextureSize(64, 16, kTexFormatRGBA32);
    for (int i = 0; i < 32 * 8; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], Expected(kTexFormatRGBA32, level1 + i * 4)) << "texel " << i;
    EXPECT_TRUE(NoGLError());
}

TEST_F(AsyncUploadGLESTest, ThePlayerLoopFinishesStreamedUploadsFrameByFrame)
{
    Texture2D* source = MakeSource(kTexFormatRGB24, 24, 8, 4);
    Texture2D* texture = StreamedCopy(*source);
    ASSERT_TRUE(texture->StartAsyncUpload());
    // The test calls neither the upload step nor OnAfterLoad; the callbacks run by PlayerLoop have
    // to finish the upload.
    InstallPlayerLoopCallbacks();
    for (int frame = 0; frame < 2000 && !GetAsyncUploadManager()->IsUploadDone(texture->GetAsyncUploadHandle()); ++frame)
    {
        PlayerLoop();
        ThreadSleep(0.0005);
    }
    // Uninstalled before the assertion, so a failure there can't leave the callbacks in place for
    // later tests.
    UninstallPlayerLoopCallbacks();
    ASSERT_TRUE(GetAsyncUploadManager()->IsUploadDone(texture->GetAsyncUploadHandle()));
    EXPECT_EQ(FetchLevel0(*texture, 24, 8), ExpectedLevel0(*source));
    EXPECT_TRUE(NoGLError());
}

TEST_F(AsyncUploadGLESTest, ConversionJobsOnWorkerThreadsKeepCompletionInOrder)
{
    // Block data whose size is not a multiple of the block is converted on the job system's workers
    // while later reads finish; every texture still arrives whole.
    const bool ownsJobs = !JobSystemExists();
    // A job system that already exists is used as it is; only one created here is destroyed at the
    // end.
    if (ownsJobs)
        CreateJobSystem(2);
    std::vector<Texture2D*> sources, textures;
    for (int i = 0; i < 12; ++i)
    {
        // Even entries are ETC_RGB4 with heights of 5, 6 or 7, so none fills whole blocks even
        // where the width does: i = 4 gives 10 x 6. The odd entries are plain 8 x 4 images queued
        // in between, whose reads can finish while a conversion is still running.
        const bool convert = i % 2 == 0;
        sources.push_back(MakeSource(convert ? kTexFormatETC_RGB4 : kTexFormatRGBA32, convert ? 6 + i : 8, convert ? 5 + i % 3 : 4, i));
        textures.push_back(StreamedCopy(*sources.back()));
        ASSERT_TRUE(textures.back()->StartAsyncUpload());
    }
    PumpUntilDone(textures, 2);
    for (size_t i = 0; i < textures.size(); ++i)
        EXPECT_EQ(FetchLevel0(*textures[i], sources[i]->GetDataWidth(), sources[i]->GetDataHeight()), ExpectedLevel0(*sources[i])) << i;
    EXPECT_TRUE(NoGLError());
    if (ownsJobs)
        DestroyJobSystem();
}

TEST_F(AsyncUploadGLESTest, PendingUploadsAreFoundForTwoDimensionalTexturesAndTheirSubclassesOnly)
{
    Texture2D* source = MakeSource(kTexFormatRGBA32, 8, 8, 6);
    Texture2D* texture = StreamedCopy(*source);
    Cubemap* cubeSource = Make<Cubemap>();
    ASSERT_TRUE(cubeSource->InitTexture(4, 4, kTexFormatRGBA32, 0));
    Cubemap* cube = StreamedCopy(*cubeSource);
    ASSERT_TRUE(texture->StartAsyncUpload());
    ASSERT_TRUE(cube->StartAsyncUpload());
    for (Texture2D* pending : {texture, static_cast<Texture2D*>(cube)})
    {
        // No upload step has run yet, so the handle must be the texture's own and still
        // unfinished. The cast shows that a cube map is handled as a Texture2D.
        const AsyncUploadHandle handle = GetPendingTextureUpload(pending);
        EXPECT_NE(handle.request, nullptr);
        EXPECT_EQ(handle.request, pending->GetAsyncUploadHandle().request);
        EXPECT_EQ(handle.version, pending->GetAsyncUploadHandle().version);
        EXPECT_FALSE(AsyncUploadManager::IsUploadDone(handle.request, handle.version));
    }
    // Another texture type and a null pointer both give a null request.
    EXPECT_EQ(GetPendingTextureUpload(Make<Texture3D>()).request, nullptr);
    EXPECT_EQ(GetPendingTextureUpload(nullptr).request, nullptr);
    texture->OnAfterLoad(kAfterLoadFromFile);
    cube->OnAfterLoad(kAfterLoadFromFile);
    // After the upload is finished, whatever handle the lookup answers has to read as done.
    const AsyncUploadHandle done = GetPendingTextureUpload(texture);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(done.request, done.version));
}

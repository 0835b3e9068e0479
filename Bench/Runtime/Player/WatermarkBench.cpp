#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchGUITextureScope.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/DevelopmentWatermark.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Runtime/Textures/Texture2D.h"

// The development watermark of one frame (DrawWatermarks: the build check, the kept texture, the saved
// matrices and the pixel projection) against one GUI texture draw of the same texture into the same
// rectangle under a projection loaded once. Each run ends with glFinish.
namespace
{
constexpr int kScreen = 256;
// The watermark's size in the content.
constexpr int kWatermarkWidth = 34;
constexpr int kWatermarkHeight = 20;
constexpr int64_t kWatermarkLocalID = 10405;

// The content's GUI texture shader (the one the player draws with), its program read beside it.
Shader* LoadGUITextureShader()
{
    const std::filesystem::path folder = std::filesystem::path(TAVIX_CONTENT_DIR) / "BuiltinResources";
    const auto read = [&folder](const core::string& name, core::string& text) {
        std::ifstream in(folder / name.c_str(), std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        text = core::ToCore(contents.str());
        return static_cast<bool>(in);
    };
    core::string description;
    return read("Internal-GUITexture.shader", description) ? BenchLoadShader(description.c_str(), read) : nullptr;
}

// The device, the GUI texture shader found by name, a development build's settings and a built-in
// resources file holding a watermark texture at its id.
class WatermarkScene
{
public:
    explicit WatermarkScene(BenchGLESDevice& scope) : device(*scope.device), gui(kScreen, LoadGUITextureShader())
    {
        build = NewObject<BuildSettings>();
        build->isDebugBuild = true;
        SetManagerBySlot(kBuildSettingsSlot, build);

        CreatePersistentManager();
        m_File = (std::filesystem::temp_directory_path() / ("tavix-watermark-bench-" + std::to_string(getpid()))).string();
        {
            Texture2D* written = NewObject<Texture2D>();
            written->InitTexture(kWatermarkWidth, kWatermarkHeight, kTexFormatRGBA32, 0);
            SerializedFileWriter writer;
            writer.AddObject(*written, kWatermarkLocalID);
            writer.WriteToFile(core::ToCore(m_File));
            DestroyAndFreeObject(written);
        }
        GetPathNamePersistentManager()->SetPathRemap(BuiltinResourceManager::kResourcePath, core::ToCore(m_File));
        m_OwnsResources = GetBuiltinResourceManager() == nullptr;
        if (m_OwnsResources)
            CreateBuiltinResourceManager();
        GetBuiltinResourceManager()->InitializeResources();
        watermark = GetBuiltinResourceManager()->GetResource<Texture2D>(kDevelopmentWatermarkName);
        device.SetViewport(RectInt{0, 0, kScreen, kScreen});
    }
    ~WatermarkScene()
    {
        GetBuiltinResourceManager()->DestroyAllResources();
        if (m_OwnsResources)
            DestroyBuiltinResourceManager();
        DestroyPersistentManager();
        std::filesystem::remove(m_File);
        SetManagerBySlot(kBuildSettingsSlot, nullptr);
        DestroyAndFreeObject(build);
    }
    // False with the benchmark skipped when the texture or the shader is missing.
    bool Ready(benchmark::State& state) const
    {
        if (watermark == nullptr || gui.shader == nullptr)
            state.SkipWithError("no watermark texture or GUI shader");
        return watermark != nullptr && gui.shader != nullptr;
    }

    GfxDevice& device;
    BenchGUITextureScope gui;
    BuildSettings* build = nullptr;
    Texture2D* watermark = nullptr;

private:
    std::string m_File;
    bool m_OwnsResources = false;
};

// The device and the scene, or a skipped benchmark.
struct WatermarkRun
{
    BenchGLESDevice scope{kScreen};
    std::unique_ptr<WatermarkScene> scene;
    bool Start(benchmark::State& state)
    {
        if (scope.device == nullptr)
        {
            state.SkipWithError("no device");
            return false;
        }
        scene = std::make_unique<WatermarkScene>(scope);
        return scene->Ready(state);
    }
};

void BM_DrawWatermarks(benchmark::State& state)
{
    WatermarkRun run;
    if (!run.Start(state))
        return;
    for (auto _ : state)
    {
        DrawWatermarks();
        run.scope.device->GetApi().glFinish();
    }
}
BENCHMARK(BM_DrawWatermarks)->Unit(benchmark::kMicrosecond);

void BM_OneGUITextureDrawOfTheWatermark(benchmark::State& state)
{
    WatermarkRun run;
    if (!run.Start(state))
        return;
    const Rectf rect = WatermarkScreenRect(kScreen, kScreen, kWatermarkWidth, kWatermarkHeight, kDevelopmentWatermarkTopOffset);
    const ColorRGBA32 color(128, 128, 128, 128);
    LoadPixelMatrix(Rectf(0.0f, float(kScreen), float(kScreen), -float(kScreen)), run.scene->device, true);
    for (auto _ : state)
    {
        DrawGUITexture(rect, run.scene->watermark, color, nullptr, -1);
        run.scope.device->GetApi().glFinish();
    }
}
BENCHMARK(BM_OneGUITextureDrawOfTheWatermark)->Unit(benchmark::kMicrosecond);
} // namespace

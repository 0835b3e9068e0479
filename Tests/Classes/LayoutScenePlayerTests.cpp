#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Tests/Classes/ScenePlayHarness.h"

// The layout scene (Tests/Classes/UiScene/Layout): an overlay canvas scaled with the screen from a
// 320 x 568 design, a vertical group of a title text with an outline, a raw image of the right half
// of a red-and-blue PNG and a horizontal group of three coloured images, and a label sized by its
// content. Played headless on a phone's 640 x 1136 surface that may turn.
namespace
{
namespace fs = std::filesystem;

// The PNG the raw image shows: two red columns, then two blue.
void WriteHalvesPng(const fs::path& path)
{
    constexpr int kWidth = 4;
    constexpr int kHeight = 2;
    uint8_t pixels[kWidth * kHeight * 4];
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t* p = pixels + (y * kWidth + x) * 4;
            p[0] = x < kWidth / 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < kWidth / 2 ? 0 : 255;
            p[3] = 255;
        }
    dynamic_array<uint8_t> png(MemoryLabel::TempAlloc);
    ASSERT_TRUE(WritePNG(pixels, kWidth, kHeight, kWidth * 4, 4, png));
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// The project's content with the PNG beside it and the screen free to turn with the device.
class LayoutContent
{
public:
    LayoutContent()
    {
        m_Folder = fs::temp_directory_path() / ("tavix-layout-content-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
        fs::copy(TAVIX_CONTENT_DIR, m_Folder, fs::copy_options::recursive);
        WriteHalvesPng(m_Folder / "Textures" / "halves.png");
        const fs::path managersFile = m_Folder / "Data" / "globalgamemanagers.json";
        std::string managers = ScenePlayHarness::ReadText(managersFile);
        const std::string version = R"("bundleVersion": "1.0")";
        const size_t at = managers.find(version);
        EXPECT_NE(at, std::string::npos) << "the player settings changed their form";
        if (at != std::string::npos)
            managers.insert(at + version.size(), R"(, "defaultScreenOrientation": 4)");
        std::ofstream(managersFile, std::ios::trunc) << managers;
    }
    ~LayoutContent() { fs::remove_all(m_Folder); }
    std::string Folder() const { return m_Folder.string(); }

private:
    fs::path m_Folder;
};

ScenePlayHarness::Play PlayLayoutScene(const LayoutContent& content, const std::string& replay, int screenshotFrame)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, content.Folder().c_str());
    const fs::path folder = fs::path(TAVIX_UI_SCENES).parent_path() / "Layout";
    std::map<std::string, std::string> sources;
    for (const char* stem : {"globalgamemanagers.assets", "level0"})
        sources[stem] = ScenePlayHarness::ReadText(folder / (std::string(stem) + ".json"));
    std::string log;
    EXPECT_TRUE(harness.Build(sources, {"TavixEngine.UI.dll", "UiSceneTest.dll"}, log)) << log;
    return harness.Run(replay, screenshotFrame);
}

const std::vector<int> kGrey = {128, 128, 128};
const std::vector<int> kRed = {255, 0, 0};
const std::vector<int> kGreen = {0, 255, 0};
const std::vector<int> kBlue = {0, 0, 255};

bool Near(const std::vector<int>& got, const std::vector<int>& expected)
{
    for (size_t i = 0; i < 3; ++i)
        if (got[i] < expected[i] - 2 || got[i] > expected[i] + 2)
            return false;
    return true;
}

// A rect of screen pixels (from the bottom left), edges included.
struct PixelRect
{
    int left, right, bottom, top;
};

// A rect's edges in pixels from the bottom left: edges between pixels are smoothed, so a pixel an
// edge crosses is partly coloured.
struct EdgeRect
{
    float left, right, bottom, top;
};

constexpr float kEdgeSlack = 0.01f;
int FirstFull(float edge) { return static_cast<int>(std::ceil(edge - kEdgeSlack)); }
int LastFull(float edge) { return static_cast<int>(std::floor(edge + kEdgeSlack)) - 1; }
int LastClearBefore(float edge) { return static_cast<int>(std::floor(edge + kEdgeSlack)) - 1; }
int FirstClearAfter(float edge) { return static_cast<int>(std::ceil(edge - kEdgeSlack)); }

// The whole pixels inside each edge, at its middle, have the colour; the first pixels clear of each
// edge are grey.
void ExpectFilled(const ScenePlayHarness::Frame& frame, const EdgeRect& r, const std::vector<int>& colour, const char* what)
{
    const int midX = static_cast<int>((r.left + r.right) / 2.0f);
    const int midY = static_cast<int>((r.bottom + r.top) / 2.0f);
    for (const auto& [x, y] : {std::pair{FirstFull(r.left), midY}, {LastFull(r.right), midY}, {midX, FirstFull(r.bottom)},
                               {midX, LastFull(r.top)}, {midX, midY}})
        EXPECT_TRUE(Near(frame.RgbFromBottom(x, y), colour)) << what << " inside at (" << x << ", " << y << ")";
    for (const auto& [x, y] : {std::pair{LastClearBefore(r.left), midY}, {FirstClearAfter(r.right), midY},
                               {midX, LastClearBefore(r.bottom)}, {midX, FirstClearAfter(r.top)}})
        EXPECT_TRUE(Near(frame.RgbFromBottom(x, y), kGrey)) << what << " outside at (" << x << ", " << y << ")";
}

// A rect in canvas units (x from the left, y from the bottom) in pixels at the scale.
EdgeRect InPixels(float left, float right, float bottom, float top, float scale)
{
    return {left * scale, right * scale, bottom * scale, top * scale};
}

// The numbers of the last "<what> <name> ..." line at or before the frame.
std::vector<float> Reported(const std::string& log, const std::string& what, int atOrBefore)
{
    std::vector<float> numbers;
    const std::string mark = what + " ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
    {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        const size_t framed = line.find(" at frame ");
        if (framed == std::string::npos || std::stoi(line.substr(framed + 10)) > atOrBefore)
            continue;
        numbers.clear();
        std::istringstream values(line.substr(mark.size(), framed - mark.size()));
        for (float v = 0.0f; values >> v;)
            numbers.push_back(v);
    }
    return numbers;
}

// Pixels of the band (from the bottom left) that pass the test, as the box around them.
template <class Test>
PixelRect BoxOf(const ScenePlayHarness::Frame& frame, const PixelRect& band, Test test, int& count)
{
    PixelRect box{band.right, band.left, band.top, band.bottom};
    count = 0;
    for (int y = band.bottom; y <= band.top; ++y)
        for (int x = band.left; x <= band.right; ++x)
            if (test(frame.RgbFromBottom(x, y)))
            {
                ++count;
                box = {std::min(box.left, x), std::max(box.right, x), std::min(box.bottom, y), std::max(box.top, y)};
            }
    return box;
}

constexpr float kPortraitScale = 2.0f;          // 1136 over the design's 568
constexpr float kLandscapeScale = 640.0f / 568.0f; // the scaler follows the height
} // namespace

// Portrait at scale 2: the rows sit where the vertical group puts them (10 units of padding and of gap,
// 60, 100 and 50 high), the title's glyphs are white inside the generator's quads with the outline's
// dark pixels around them, the raw image shows only the blue half, and the label is sized to its text
// and drawn exactly as the generator's quads are.
TEST(LayoutScenePlayer, TheScaledCanvasDrawsTheLaidOutRowsWithOutlinedTextAndTheImagesHalf)
{
    LayoutContent content;
    const ScenePlayHarness::Play play = PlayLayoutScene(content, R"({"events": [{"frame": 6, "type": "quit"}]})", 4);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_EQ(play.frame.width, 640) << play.log;
    ASSERT_EQ(play.frame.height, 1136);
    const ScenePlayHarness::Frame& shot = play.frame;
    const float s = kPortraitScale;
    const float canvasTop = 568.0f;
    // Rows from the top: title 10..70, picture 80..180, buttons 190..240; all 10..310 wide.
    ExpectFilled(shot, InPixels(10, 310, canvasTop - 180, canvasTop - 80, s), kBlue, "the picture");
    int redInPicture = 0;
    BoxOf(shot, {20, 619, 776, 975}, [](const std::vector<int>& p) { return p[0] > 100; }, redInPicture);
    EXPECT_EQ(redInPicture, 0) << "only the right, blue half of the image is shown";
    const float third = (300.0f - 20.0f) / 3.0f;
    const float buttonsBottom = canvasTop - 240;
    const float buttonsTop = canvasTop - 190;
    ExpectFilled(shot, InPixels(10, 10 + third, buttonsBottom, buttonsTop, s), kRed, "the red image");
    ExpectFilled(shot, InPixels(20 + third, 20 + 2 * third, buttonsBottom, buttonsTop, s), kGreen, "the green image");
    ExpectFilled(shot, InPixels(30 + 2 * third, 310, buttonsBottom, buttonsTop, s), kBlue, "the blue image");
    const std::vector<float> red = Reported(play.log, "rect Red", 4);
    ASSERT_EQ(red.size(), 2u) << play.log;
    EXPECT_NEAR(red[0], third, 0.001f);
    EXPECT_FLOAT_EQ(red[1], 50.0f);

    // The title: white glyphs inside the quads the generator laid out, dark outline pixels around them.
    const std::vector<float> glyphs = Reported(play.log, "glyphs Title", 4);
    ASSERT_EQ(glyphs.size(), 4u) << play.log;
    const PixelRect titleRow{20, 619, 996, 1115};
    int white = 0;
    int dark = 0;
    const PixelRect lit = BoxOf(shot, titleRow, [](const std::vector<int>& p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }, white);
    const PixelRect outline = BoxOf(shot, titleRow, [](const std::vector<int>& p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; }, dark);
    EXPECT_GT(white, 100);
    EXPECT_GT(dark, 100);
    EXPECT_GE(lit.left, static_cast<int>(glyphs[0]));
    EXPECT_LE(lit.right, static_cast<int>(glyphs[1]));
    EXPECT_GE(lit.bottom, static_cast<int>(glyphs[2]));
    EXPECT_LE(lit.top, static_cast<int>(glyphs[3]));
    // The four copies are offset one unit (two pixels) each way: the outline reaches past the glyphs
    // on every side, and no further than the offset past the quads.
    EXPECT_LT(outline.left, lit.left);
    EXPECT_GT(outline.right, lit.right);
    EXPECT_LT(outline.bottom, lit.bottom);
    EXPECT_GT(outline.top, lit.top);
    EXPECT_GE(outline.left, static_cast<int>(glyphs[0]) - 2);
    EXPECT_LE(outline.right, static_cast<int>(glyphs[1]) + 2);
    EXPECT_GE(outline.bottom, static_cast<int>(glyphs[2]) - 2);
    EXPECT_LE(outline.top, static_cast<int>(glyphs[3]) + 2);
    // Centred in its row by its anchor.
    EXPECT_NEAR((glyphs[0] + glyphs[1]) / 2.0f, 320.0f, 2.0f);

    // The label fits its text: yellow only inside the fitted rect from (10, 10).
    const std::vector<float> label = Reported(play.log, "rect Label", 4);
    ASSERT_EQ(label.size(), 2u) << play.log;
    EXPECT_GT(label[0], 40.0f);
    EXPECT_GT(label[1], 10.0f);
    int yellow = 0;
    const PixelRect text = BoxOf(shot, {0, 300, 0, 200}, [](const std::vector<int>& p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }, yellow);
    EXPECT_GT(yellow, 50);
    EXPECT_GE(text.left, 20);
    EXPECT_LE(text.right, static_cast<int>((10 + label[0]) * s));
    EXPECT_GE(text.bottom, 20);
    EXPECT_LE(text.top, static_cast<int>((10 + label[1]) * s));

    // The label's pixels are those of the generator's own quads for its string, drawn 150 units (300
    // pixels) to its right with the font texture: a text that moved by a pixel would differ.
    constexpr int kEchoShift = 300;
    int inked = 0;
    int differing = 0;
    std::string firstDifference;
    for (int y = 16; y < 20 + static_cast<int>(label[1] * s) + 4; ++y)
        for (int x = 16; x < 20 + static_cast<int>(label[0] * s) + 4; ++x)
        {
            const std::vector<int> own = shot.RgbFromBottom(x, y);
            if (Near(own, shot.RgbFromBottom(x + kEchoShift, y)))
                inked += Near(own, kGrey) ? 0 : 1;
            else if (differing++ == 0)
                firstDifference = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    EXPECT_EQ(differing, 0) << "first at " << firstDifference;
    EXPECT_GT(inked, 50) << "the comparison covered the glyphs";
}

// A replayed turn to landscape (1136 x 640): the scaler follows the height, so the canvas becomes
// 1008 units wide at 640 / 568 pixels a unit, and the rows stretch to the new width.
TEST(LayoutScenePlayer, TheLayoutFollowsTheScalerWhenTheScreenTurns)
{
    LayoutContent content;
    const ScenePlayHarness::Play play = PlayLayoutScene(content, R"({"events": [
        {"frame": 3, "type": "orientation", "orientation": 3},
        {"frame": 12, "type": "quit"}]})", 9);
    ASSERT_EQ(play.status, 0) << play.log;
    ASSERT_EQ(play.frame.width, 1136) << play.log;
    ASSERT_EQ(play.frame.height, 640);
    const float s = kLandscapeScale;
    const float canvasWidth = 1136.0f / s;
    const float canvasTop = 568.0f;
    const std::vector<float> picture = Reported(play.log, "rect Picture", 9);
    ASSERT_EQ(picture.size(), 2u) << play.log;
    EXPECT_NEAR(picture[0], canvasWidth - 20.0f, 0.01f);
    EXPECT_FLOAT_EQ(picture[1], 100.0f);
    ExpectFilled(play.frame, InPixels(10, canvasWidth - 10, canvasTop - 180, canvasTop - 80, s), kBlue, "the picture");
    const float third = (canvasWidth - 20.0f - 20.0f) / 3.0f;
    const float buttonsBottom = canvasTop - 240;
    const float buttonsTop = canvasTop - 190;
    ExpectFilled(play.frame, InPixels(10, 10 + third, buttonsBottom, buttonsTop, s), kRed, "the red image");
    ExpectFilled(play.frame, InPixels(30 + 2 * third, canvasWidth - 10, buttonsBottom, buttonsTop, s), kBlue, "the blue image");
    const std::vector<float> glyphs = Reported(play.log, "glyphs Title", 9);
    ASSERT_EQ(glyphs.size(), 4u) << play.log;
    EXPECT_NEAR((glyphs[0] + glyphs[1]) / 2.0f, 568.0f, 2.0f) << "the title stays centred in the wider row";
}


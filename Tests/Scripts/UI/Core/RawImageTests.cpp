/*
 * These tests cover the textured quad of RawImage: its corners and UVs, its fallback texture, its
 * native size and the dirty marks its setters raise. The fixture creates each image with two
 * listeners that count marks in a file-level struct, and it owns the textures the tests ask for.
 * Geometry is read from the shared work mesh after a Frame(), whereas size and dirty marks are
 * checked directly after the call that causes them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Scripts/UI/Core/RawImage.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::Vector2;
using TavixEngine::Vector3;
namespace Api = TavixEngine;

namespace
{
// Counts of dirty notifications. They live at file level because the listeners capture nothing,
// and they keep adding up until a test assigns a fresh Marks.
struct Marks
{
    int vertices = 0;
    int material = 0;
};
Marks s_Marks;

class RawImageSuite : public GraphicSuite
{
protected:
    RawImage* NewRawImage(Vector2 size)
    {
        RawImage* image = NewDrawable<RawImage>("raw", Vector2(0.0f, 0.0f), size);
        image->AddVerticesDirtyListener(VortanDelegateForCallable<Graphic::Listener, void>([]() { ++s_Marks.vertices; }));
        image->AddMaterialDirtyListener(VortanDelegateForCallable<Graphic::Listener, void>([]() { ++s_Marks.material; }));
        return image;
    }
    // The fixture keeps the pointer and destroys the texture in TearDown, so tests must not
    // destroy it themselves.
    Api::Texture2D* NewTexture(int32_t width, int32_t height)
    {
        auto* texture = VortanNew<Api::Texture2D>(width, height);
        m_Textures.push_back(texture);
        return texture;
    }
    void TearDown() override
    {
        // The base teardown runs first, so the textures still exist while it does its work.
        GraphicSuite::TearDown();
        for (Api::Texture2D* texture : m_Textures)
            Api::Object::DestroyImmediate(texture, false);
    }
    // Copies the first UV set out of the shared mesh, or returns an empty vector when there is
    // none.
    static std::vector<Vector2> WorkUvs()
    {
        auto* uvs = Graphic::SharedWorkMesh()->GetUv0();
        return uvs != nullptr ? std::vector<Vector2>(uvs->begin(), uvs->end()) : std::vector<Vector2>{};
    }

    std::vector<Api::Texture2D*> m_Textures;
};
} // namespace

TEST_F(RawImageSuite, OneQuadOverTheRectShowsTheUvWindowOfTheTexture)
{
    RawImage* image = NewRawImage(Vector2(40.0f, 20.0f));
    image->SetSourceTexture(NewTexture(4, 2));
    // The window starts halfway across and is half as wide, so u runs from 0.5 to 1.0 while v
    // covers the full 0 to 1.
    image->SetUvWindow(Api::Rect(0.5f, 0.0f, 0.5f, 1.0f));
    Frame();
    const std::vector<Vector3> corners = WorkVertices();
    const std::vector<Vector2> uvs = WorkUvs();
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_EQ(uvs.size(), 4u);
    // The 40 by 20 rect is centred on the origin. Corners go clockwise from the bottom left, and
    // the UVs below follow the same order, so index i names the same corner in both.
    const Vector3 expectedCorners[] = {{-20.0f, -10.0f, 0.0f}, {-20.0f, 10.0f, 0.0f}, {20.0f, 10.0f, 0.0f}, {20.0f, -10.0f, 0.0f}};
    const Vector2 expectedUvs[] = {{0.5f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(corners[i].x, expectedCorners[i].x) << i;
        EXPECT_FLOAT_EQ(corners[i].y, expectedCorners[i].y) << i;
        EXPECT_FLOAT_EQ(uvs[i].x, expectedUvs[i].x) << i;
        EXPECT_FLOAT_EQ(uvs[i].y, expectedUvs[i].y) << i;
    }
    EXPECT_EQ(WorkTriangles(), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
}

TEST_F(RawImageSuite, WithoutATextureTheQuadIsDrawnWithTheWhiteTextureAndWithoutAnyTheMeshIsEmpty)
{
    // The white texture is a static shared by all graphics, so it has to be put back at the end.
    // The checks in between are EXPECTs, which carry on after a failure; an ASSERT would return
    // before the restore and leave the static pointing at a texture that TearDown destroys.
    Api::Texture2D* const engineWhite = Graphic::s_WhiteTexture;
    Graphic::s_WhiteTexture = NewTexture(1, 1); // the white texture graphics fetch on their first enable
    RawImage* image = NewRawImage(Vector2(8.0f, 8.0f));
    Frame();
    EXPECT_EQ(image->GetMainTexture(), Graphic::s_WhiteTexture);
    EXPECT_EQ(WorkVertices().size(), 4u);

    Graphic::s_WhiteTexture = nullptr;
    // Changing the static is no change to the image itself, so the rebuild has to be requested by
    // hand.
    image->MarkVerticesDirty();
    Frame();
    EXPECT_EQ(WorkVertices().size(), 0u) << "no main texture at all";
    Graphic::s_WhiteTexture = engineWhite;
}

TEST_F(RawImageSuite, NativeSizeIsTheTextureSizeTimesTheWindow)
{
    RawImage* image = NewRawImage(Vector2(8.0f, 8.0f));
    auto* rect = image->GetRectTransform();
    // The anchors start apart on purpose. Matching the native size must pull the maximum anchor
    // onto the minimum at (0.25, 0.5), since only with equal anchors is sizeDelta the real size of
    // the rect.
    rect->set_anchorMin(Vector2(0.25f, 0.5f));
    rect->set_anchorMax(Vector2(0.75f, 1.0f));
    image->SetSourceTexture(NewTexture(256, 128));
    image->SetUvWindow(Api::Rect(0.0f, 0.0f, 0.5f, 0.5f));
    image->MatchNativeSize();
    // Half of the 256 by 128 texture is shown on each axis, which gives 128 by 64.
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().x, 128.0f);
    EXPECT_FLOAT_EQ(rect->get_sizeDelta().y, 64.0f);
    EXPECT_FLOAT_EQ(rect->get_anchorMax().x, 0.25f);
    EXPECT_FLOAT_EQ(rect->get_anchorMax().y, 0.5f);
    EXPECT_FLOAT_EQ(rect->get_rect().GetWidth(), 128.0f);
}

TEST_F(RawImageSuite, SettersMarkOnlyOnAChange)
{
    RawImage* image = NewRawImage(Vector2(8.0f, 8.0f));
    Api::Texture2D* texture = NewTexture(2, 2);
    Frame();
    struct Case
    {
        const char* what;
        void (*change)(RawImage*, Api::Texture2D*);
        int vertices;
        int material;
    };
    // The rows run on one image and build on each other: the second repeats the texture of the
    // first, and the third removes it. The repeated window is the full 0 to 1 rect, which the
    // image has from the start. A new window changes only UVs, so it marks the vertices and leaves
    // the material alone.
    const Case cases[] = {
        {"a texture", [](RawImage* i, Api::Texture2D* t) { i->SetSourceTexture(t); }, 1, 1},
        {"the same texture", [](RawImage* i, Api::Texture2D* t) { i->SetSourceTexture(t); }, 0, 0},
        {"no texture", [](RawImage* i, Api::Texture2D*) { i->SetSourceTexture(nullptr); }, 1, 1},
        {"the same window", [](RawImage* i, Api::Texture2D*) { i->SetUvWindow(Api::Rect(0.0f, 0.0f, 1.0f, 1.0f)); }, 0, 0},
        {"another window", [](RawImage* i, Api::Texture2D*) { i->SetUvWindow(Api::Rect(0.0f, 0.0f, 2.0f, 2.0f)); }, 1, 0},
    };
    for (const Case& c : cases)
    {
        // Clearing the counts for every row also drops the marks raised while the image was
        // created.
        s_Marks = Marks();
        c.change(image, texture);
        EXPECT_EQ(s_Marks.vertices, c.vertices) << c.what;
        EXPECT_EQ(s_Marks.material, c.material) << c.what;
    }
}

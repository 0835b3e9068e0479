// A text mesh drawn by a camera like any mesh, on the GLES device (llvmpipe), read back by pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Runtime/Text/TextGLESFixture.h"

using namespace TextRendering;
using TextRenderingPrivate::TextMesh;

namespace
{
constexpr int kTarget = 64;
constexpr int kInk = 128;
} // namespace

// An "L" centred in front of the camera: its stem on the left reaching the top, its foot at the bottom
// reaching right. Mirrored in y the foot would be at the top, mirrored in x the stem on the right.
TEST_F(TextGLES, ATextMeshInFrontOfACameraReadsUpright)
{
    MakeFont(32);
    Camera* camera = AddCamera(ColorRGBAf(0, 0, 0, 1));
    GameObject* gameObject = CreateGameObjectWithComponents("Text", {"Transform"});
    m_GameObjects.push_back(gameObject->GetInstanceID());
    gameObject->FindTransform()->SetLocalPositionNotify(Vector3f(0.0f, 0.0f, 5.0f));
    gameObject->Activate();
    TextMesh* text = static_cast<TextMesh*>(AddComponentByName(gameObject, "TextMesh", nullptr));
    ASSERT_NE(text, nullptr);
    text->SetFont(m_Font);
    text->SetText("L");
    text->SetAnchor(4);
    text->SetAlignment(1);
    text->SetCharacterSize(0.5f);
    text->SetupMeshRenderer();
    text->ApplyToMesh();
    MeshRenderer* renderer = gameObject->GetComponent<MeshRenderer>();
    ASSERT_EQ(renderer->GetMaterial(0), m_Font->GetMaterial()) << "the empty slot took the font's material";

    RenderCamera(*camera);
    const std::vector<Pixel> pixels = Read(0, 0, kTarget, kTarget); // bottom row first
    int left = kTarget, right = -1, bottom = kTarget, top = -1;
    for (int y = 0; y < kTarget; ++y)
        for (int x = 0; x < kTarget; ++x)
            if (pixels[size_t(y * kTarget + x)][0] > kInk)
            {
                left = std::min(left, x), right = std::max(right, x);
                bottom = std::min(bottom, y), top = std::max(top, y);
            }
    ASSERT_GT(right - left, 8) << "the glyph was drawn";
    ASSERT_GT(top - bottom, 16);
    // Centred across the camera's axis (the glyph's bearing moves it by a pixel or two), and inside the
    // line box the mesh's bounds give, at 32 pixels a unit.
    EXPECT_NEAR((left + right) / 2.0, kTarget / 2.0, 4.0);
    const AABB& box = text->GetMeshIfCreated()->GetLocalAABB();
    const float pixelsPerUnit = kTarget / 2.0f;
    EXPECT_LE(top, kTarget / 2 + box.GetMax().y * pixelsPerUnit + 1);
    EXPECT_GE(bottom, kTarget / 2 + box.GetMin().y * pixelsPerUnit - 1);
    auto inkIn = [&](int x0, int x1, int y0, int y1) {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                count += pixels[size_t(y * kTarget + x)][0] > kInk;
        return count;
    };
    const int midX = (left + right) / 2, midY = (bottom + top) / 2;
    EXPECT_GT(inkIn(left, midX - 1, midY + 1, top), 10) << "the stem's upper half";
    EXPECT_EQ(inkIn(midX + 2, right, midY + 1, top), 0) << "nothing up right";
    EXPECT_GT(inkIn(midX + 2, right, bottom, bottom + 2), 4) << "the foot, bottom right";
}

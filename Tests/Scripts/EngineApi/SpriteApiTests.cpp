#include <gtest/gtest.h>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Sprite.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

namespace Api = TavixEngine;

TEST(SpriteApi, BorderMinimumSizeAndSortingValuesOfUnknownLayers)
{
    ::Sprite* sprite = NewObject<::Sprite>();
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    auto* wrapper = static_cast<Api::Sprite*>(GetScriptingObjectForNative(sprite));
    ASSERT_NE(wrapper, nullptr);
    const Api::Vector4 border = wrapper->get_border();
    EXPECT_EQ(border.z, 3.0f);
    const Api::Vector2 minSize = Api::Sprites::DataUtility::GetMinSize(wrapper);
    EXPECT_EQ(minSize.x, 4.0f);
    EXPECT_EQ(minSize.y, 6.0f);
    EXPECT_EQ(EngineApiTests::RaisedBy([] { Api::Sprites::DataUtility::GetMinSize(nullptr); }), "System.NullReferenceException");
    DestroyAndFreeObject(sprite);

    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(0), 0);
    EXPECT_EQ(Api::SortingLayer::GetLayerValueFromID(12345), 0);
}

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

TEST(BuiltinShaderParamNames, NamesAtIndicesAndOutsideTheTables)
{
    EXPECT_STREQ(GetBuiltinVectorName(0), "tavix_LightColor0");
    EXPECT_STREQ(GetBuiltinVectorName(109), "tavix_StereoEyeIndex");
    EXPECT_STREQ(GetBuiltinVectorName(110), "<noninit>");
    EXPECT_STREQ(GetBuiltinVectorName(-1), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixParamName(18), "tavix_ProbeVolumeWorldToObject");
    EXPECT_STREQ(GetBuiltinMatrixParamName(19), "<noninit>");
    EXPECT_STREQ(GetBuiltinTextureName(21), "tavix_ProbeVolumeSH");
    EXPECT_STREQ(GetBuiltinTextureName(22), "<noninit>");
    EXPECT_STREQ(GetBuiltinMatrixInstanceName(5), "glstate_matrix_invtrans_modelview0");
    EXPECT_STREQ(GetBuiltinMatrixInstanceName(6), "<noninit>");
}

TEST(BuiltinShaderParamNames, EveryCanonicalNameFindsItsOwnIndex)
{
    for (int i = 0; i < kBuiltinVectorNameCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVector(GetBuiltinVectorName(i), &index));
        EXPECT_EQ(index, i) << GetBuiltinVectorName(i);
    }
    for (int i = 0; i < kBuiltinMatrixNameCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinMatrix(GetBuiltinMatrixParamName(i), &index));
        EXPECT_EQ(index, i);
    }
    for (int i = 0; i < kBuiltinTextureNameCount; ++i)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTexture(GetBuiltinTextureName(i), &index));
        EXPECT_EQ(index, i);
    }
}

TEST(BuiltinShaderParamNames, AliasesArraysAndMisses)
{
    struct Case
    {
        bool (*find)(const char*, int*);
        const char* name;
        int index;
    };
    const Case cases[] = {
        {FindBuiltinMatrix, "_LightMatrix0", 15},          {FindBuiltinMatrix, "_World2Shadow0", 6},
        {FindBuiltinMatrix, "tavix_WorldToShadow", 6},     {FindBuiltinVector, "tavix_LightColor", 0},
        {FindBuiltinVector, "glstate_light3_spotDirection", 19}, {FindBuiltinVector, "_ShadowOffsets", 45},
        {FindBuiltinMatrixInstance, "_Object2World", 2},   {FindBuiltinMatrixInstance, "glstate_matrix_mvp", 0},
    };
    for (const Case& c : cases)
    {
        int index = -1;
        EXPECT_TRUE(c.find(c.name, &index)) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
    }
    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);
    EXPECT_EQ(GetBuiltinVectorArraySize(85), 6);
    EXPECT_EQ(GetBuiltinVectorArraySize(1), 1);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(7), 1);

    EXPECT_FALSE(FindBuiltinVector("tavix_lightcolor0", nullptr)) << "case-sensitive";
    EXPECT_FALSE(FindBuiltinTexture("", nullptr));
    EXPECT_FALSE(FindBuiltinTexture(nullptr, nullptr));
}

TEST(BuiltinShaderParamNames, ArrayParameterNames)
{
    bool endsWithIndex = false;
    EXPECT_TRUE(IsArrayParameterName("lights[0]", 9, 1, &endsWithIndex));
    EXPECT_TRUE(endsWithIndex);
    EXPECT_TRUE(IsArrayParameterName("lights", 6, 4, &endsWithIndex));
    EXPECT_FALSE(endsWithIndex);
    EXPECT_FALSE(IsArrayParameterName("[0]", 3, 1, &endsWithIndex)) << "shorter than 4 bytes";
}

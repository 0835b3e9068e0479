/*
 * Checks the lookup tables that tie built-in shader parameter names to indices, and the text
 * helpers that split shader source. Names are tested in both directions: index to name with a
 * placeholder outside the table, then name back to index, including aliases that share an index.
 * The splitting tests feed small sources through the block extractor and compare both the bodies
 * it returns and the text it leaves over.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"

TEST(BuiltinShaderParamNames, NamesAtIndicesAndOutsideTheTables)
{
    // Index 109 is the last vector and 110 the first one outside. Either side of the table gives
    // the placeholder text, so callers get a printable string and not null.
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
        // Starting from -1 exposes a finder that reports success without storing an index.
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
        // The three finders share this signature, so one table can drive them all.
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
    // Only the first element of an array carries its size: vector 0 answers 8, while vector 1
    // answers 1.
    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);
    EXPECT_EQ(GetBuiltinVectorArraySize(85), 6);
    EXPECT_EQ(GetBuiltinVectorArraySize(1), 1);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(7), 1);

    // A miss must return false without writing through the index pointer, which is null in these
    // three calls.
    EXPECT_FALSE(FindBuiltinVector("tavix_lightcolor0", nullptr)) << "case-sensitive";
    EXPECT_FALSE(FindBuiltinTexture("", nullptr));
    EXPECT_FALSE(FindBuiltinTexture(nullptr, nullptr));
}

TEST(BuiltinShaderParamNames, ArrayParameterNames)
{
    bool endsWithIndex = false;
    // Either sign is enough for an array: a trailing index with size 1, or a size above 1 with a
    // plain name. The flag reports only the trailing index.
    EXPECT_TRUE(IsArrayParameterName("lights[0]", 9, 1, &endsWithIndex));
    EXPECT_TRUE(endsWithIndex);
    EXPECT_TRUE(IsArrayParameterName("lights", 6, 4, &endsWithIndex));
    EXPECT_FALSE(endsWithIndex);
    EXPECT_FALSE(IsArrayParameterName("[0]", 3, 1, &endsWithIndex)) << "shorter than 4 bytes";
}

TEST(ShaderSourceSplitting, DefineBlocksWithNestingAndRemainder)
{
    struct Case
    {
        const char* define;
        const char* source;
        // A body starts right behind the define name, so it keeps the newline that ends the #ifdef
        // line.
        const char* blocks;
        // The newline after the closing #endif goes with the block: "A\n" and "D\n" meet without
        // an empty line.
        const char* remainder;
    };
    const Case cases[] = {
        // A nested conditional stays whole inside its block; the text around it is the remainder.
        {"VERTEX", "A\n#ifdef VERTEX\nB\n#if X\nX2\n#endif\n#endif\nD\n", "\nB\n#if X\nX2\n#endif\n", "A\nD\n"},
        // A name that only starts with the define opens no block.
        {"VERTEX", "#ifdef VERTEXLIGHT\nL\n#endif\n", "", "#ifdef VERTEXLIGHT\nL\n#endif\n"},
        {"VERTEX", "no blocks here", "", "no blocks here"},
        // Two blocks: both bodies, and the text between them once.
        {"F", "#ifdef F\n1\n#endif\nmid\n#ifdef F\n2\n#endif\nend", "\n1\n\n2\n", "mid\nend"},
        // A block without its end stops the search: nothing of it is taken.
        {"V", "pre\n#ifdef V\nbody", "", "pre\n#ifdef V\nbody"},
        // The pattern at the very end of the text has no white space after it.
        {"V", "x #ifdef V", "", "x #ifdef V"},
    };
    for (const Case& c : cases)
    {
        // The old content has to be replaced, even where no block is found.
        core::string remainder = "stale";
        EXPECT_EQ(ExtractDefineBlocks(c.define, c.source, &remainder), c.blocks) << c.source;
        EXPECT_EQ(remainder, c.remainder) << c.source;
        EXPECT_EQ(ExtractDefineBlocks(c.define, c.source, nullptr), c.blocks) << "without a remainder";
    }
}

TEST(ShaderSourceSplitting, UpperCopyTouchesOnlyAsciiLetters)
{
    // The two bytes above 0x7F form one UTF-8 character and must come through unchanged.
    EXPECT_EQ(ToUpperCopy("abc_Z9\xc3\xa9"), "ABC_Z9\xc3\xa9");
    EXPECT_EQ(ToUpperCopy(""), "");
}

// Variant choice by keywords and the runtime form's selection rules, without a device.
#include <gtest/gtest.h>

#include <climits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormProgram.h"
#include "Runtime/Materials/ShaderKeywords.h"
#include "Runtime/Materials/ShaderTags.h"

using namespace ShadeForm;

namespace
{
// Names not yet known are registered on the way, and an empty list gives the empty set, which
// stands for the variant without keywords.
ShaderKeywordSet Keys(std::initializer_list<const char*> names)
{
    ShaderKeywordSet set;
    for (const char* name : names)
        set.Enable(ShaderKeywordRegistry::GetOrAddKeyword(name));
    return set;
}

// A program of variants without GPU programs (none are made without a device).
struct TestProgram
{
    // Variants are added in list order, so a variant's index equals its position in the list. The
    // expected results below rely on that.
    explicit TestProgram(std::initializer_list<ShaderKeywordSet> variants) : program(TAVIX_NEW(Program, MemoryLabel::Shader, 4, 1))
    {
        const dynamic_array<uint8_t> code(MemoryLabel::Shader);
        for (const ShaderKeywordSet& keys : variants)
            program->AddSubProgram(TAVIX_NEW(SubProgram, MemoryLabel::Shader, "Test", 0, code, nullptr, keys));
    }
    // The program is given up through Release rather than deleted.
    ~TestProgram() { program->Release(); }
    // Finds the variant by address, not by keywords. A null pointer or a variant of another
    // program gives -1.
    int IndexOf(const SubProgram* sub) const
    {
        for (size_t i = 0; i < program->GetVariantCount(); ++i)
        {
            if (program->GetVariant(i) == sub)
                return static_cast<int>(i);
        }
        return -1;
    }
    Program* program;
};
} // namespace

TEST(ShadeFormProgram, KeywordMatchScoreAndBestMatch)
{
    const ShaderKeywordSet a = Keys({"KW_A"}), ab = Keys({"KW_A", "KW_B"}), abd = Keys({"KW_A", "KW_B", "KW_D"});
    EXPECT_EQ(KeywordMatchScore(ab, ShaderKeywordSet()), 0);
    EXPECT_EQ(KeywordMatchScore(ab, a), 1);
    EXPECT_EQ(KeywordMatchScore(ab, ab), 2);
    // Two keywords match and one was not requested: 2 - 16 = -14. A requested keyword that the
    // variant lacks costs nothing, as the score of 1 for {KW_A} shows.
    EXPECT_EQ(KeywordMatchScore(ab, abd), -14);

    const struct
    {
        ShaderKeywordSet requested;
        std::initializer_list<ShaderKeywordSet> variants;
        int expected;
    } cases[] = {
        {ab, {ShaderKeywordSet(), a, ab, abd}, 2},
        {ShaderKeywordSet(), {Keys({"KW_A"}), Keys({"KW_B"})}, 0}, // equal scores: the first
        {a, {Keys({"KW_A", "KW_D"}), ShaderKeywordSet()}, 1},      // an extra keyword costs 16
    };
    // In the first case the scores are 0, 1, 2 and -14, so index 2 wins. In the second both
    // variants score -16 and the earlier one is kept. In the third 1 - 16 = -15 loses to the empty
    // variant's 0.
    for (const auto& c : cases)
    {
        TestProgram test(c.variants);
        EXPECT_EQ(test.IndexOf(test.program->FindBestMatchingSubProgram(c.requested)), c.expected);
    }
}

TEST(ShadeFormProgram, UnsupportedVariantsAreSkippedAndRemoved)
{
    const ShaderKeywordSet a = Keys({"KW_A"});
    TestProgram test({ShaderKeywordSet(), a});
    // Added twice on purpose, to check below that the list holds the set once.
    test.program->AddUnsupportedKeywords(a);
    test.program->AddUnsupportedKeywords(a);
    std::vector<ShaderKeywordSet> unsupported;
    test.program->CopyUnsupportedKeywords(unsupported);
    EXPECT_EQ(unsupported.size(), 1u); // no duplicates
    // The exact match is at index 1 but marked unsupported, so the choice falls back to the
    // variant without keywords.
    EXPECT_EQ(test.IndexOf(test.program->FindBestMatchingSubProgram(a)), 0);
    EXPECT_TRUE(test.program->HasVariantIn(unsupported));
    test.program->RemoveVariantsIn(unsupported);
    EXPECT_EQ(test.program->GetVariantCount(), 1u);
    EXPECT_FALSE(test.program->HasVariantIn(unsupported));
    // No cached choice may remain after a removal, since it could refer to a variant that is gone.
    EXPECT_EQ(test.program->GetCachedCount(), 0u);
}

TEST(ShadeFormProgram, NoVariantsAndNoProgramIdGiveNothing)
{
    Program* program = TAVIX_NEW(Program, MemoryLabel::Shader, 0, 1);
    // Starts at a value other than the expected one, so the check shows that the call wrote it. A
    // null result together with a usable status means there was nothing to choose, not that
    // something failed.
    int status = -1;
    EXPECT_EQ(program->GetSubProgram(ShaderKeywordSet(), nullptr, status), nullptr);
    EXPECT_EQ(status, kSubProgramUsable);
    EXPECT_FALSE(program->HasVariants());
    program->Release();
}

TEST(ParsedShader, ActiveSubShaderByLODAndPathSubShaders)
{
    ParsedShader form;
    // Appends one sub-shader with a pass per light mode. The order of the calls gives the indices
    // used below.
    auto addSubShader = [&form](int lod, std::initializer_list<const char*> lightModes) {
        SubShader* sub = TAVIX_NEW(SubShader, MemoryLabel::Shader);
        sub->m_LOD = lod;
        for (const char* mode : lightModes)
        {
            Pass* pass = Pass::Create(kPassNormal);
            pass->m_Tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrAddTag(mode);
            sub->AppendPass(pass);
        }
        form.m_SubShaders.push_back(sub);
    };
    addSubShader(600, {"ForwardBase"});
    addSubShader(300, {"ForwardBase", "ForwardAdd"});
    addSubShader(100, {"Deferred"});
    // Set before the selection runs. The limit of 400 rules out sub-shader 0 with LOD 600, and 300
    // is the first that fits, so index 1 becomes active.
    form.m_MaximumLOD = 400;
    form.UpdateSubShaderSelection(nullptr);
    EXPECT_EQ(form.m_ActiveSubShader, 1);
    EXPECT_TRUE(form.GetSubShader(1).m_HasForwardAddPass);
    // Forward (path 2) from sub-shader 1; deferred (path 4) would be sub-shader 2, after it: none.
    EXPECT_EQ(form.m_PathSubShaders[2], 1);
    EXPECT_EQ(form.m_PathSubShaders[4], -1);

    // The render-time removal of the active sub-shader leaves no index pointing past the list.
    form.m_ActiveSubShader = 7;
    EXPECT_EQ(form.GetActiveSubShader(), nullptr);
    EXPECT_EQ(form.GetPathSubShader(9), nullptr);
}

TEST(ParsedShader, QueueTagsAndBatching)
{
    ParsedShader form;
    SubShader* sub = TAVIX_NEW(SubShader, MemoryLabel::Shader);
    sub->AppendPass(Pass::Create(kPassNormal));
    sub->m_Tags[kShaderTagQueue] = ShaderTagRegistry::GetOrAddTag("Transparent+1");
    sub->m_Tags[ShaderTagRegistry::GetOrAddTag("DisableBatching")] = ShaderTagRegistry::GetOrAddTag("LodFading");
    form.m_SubShaders.push_back(sub);
    form.UpdateSubShaderSelection(nullptr);
    // The offset in the tag is added to the queue's base value: 3000 + 1 for "Transparent+1".
    EXPECT_EQ(form.m_Queue, 3001);
    EXPECT_EQ(form.GetSubShaderQueue(0), 3001);
    EXPECT_EQ(form.m_BatchingMode, kBatchingDisabledLodFading);
    // ALWAYS passes only: paths 0 and 2.
    EXPECT_EQ(form.GetSubShader(0).m_RenderPathMask, 5);
}

TEST(ParsedShader, ShaderErrorOrder)
{
    ShaderErrors errors;
    AddShaderError(errors, "b", 0, true);
    AddShaderError(errors, "a", 0, false);
    AddShaderError(errors, "a", 0, false);
    // The repeated "a" is stored once, which leaves two entries. The warning was added first, yet
    // the error leads, so iteration does not follow the order of insertion.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_FALSE(errors.begin()->warning);
}

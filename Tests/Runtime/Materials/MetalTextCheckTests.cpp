/*
 * Runs CheckMetalTexts on small two-stage shader texts, with a temporary proof folder per test.
 * The call returns the index of the first failing text, or -1 when none fails, and puts the cause
 * in the reason string. Each test sets the folder before any check, because the number of files in
 * it shows which texts were recorded as proven.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Materials/MetalTextCheck.h"

namespace
{
// A text of both stages; the marker keeps it apart from texts other tests proved in this process.
core::string StageText(const char* marker, const char* fragmentBody)
{
    return core::string("#version 450\n// ") + marker +
           "\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
           "#ifdef FRAGMENT\nlayout(location = 0) out vec4 color;\nvoid main() { " +
           fragmentBody + " }\n#endif\n";
}

size_t ProofCount(const std::string& folder)
{
    // With the error_code overload a missing folder gives the end iterator instead of an
    // exception, so it counts as 0 proofs.
    std::error_code code;
    size_t count = 0;
    for (auto it = std::filesystem::directory_iterator(folder, code); !code && it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

class MetalTextCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/tavix-proofs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = std::string(pattern) + "/proofs";
        SetMetalTextCheckFolder(m_Folder);
    }
    void TearDown() override
    {
        SetMetalTextCheckFolder("");
        std::error_code ignored;
        // m_Folder is the "proofs" child, so its parent is removed to take the whole temporary
        // directory along.
        std::filesystem::remove_all(std::filesystem::path(m_Folder).parent_path(), ignored);
    }
    std::string m_Folder;
};
} // namespace

TEST_F(MetalTextCheckTest, KeepsOneProofPerDistinctTextAndNoneForATextThatFails)
{
    const core::string good = StageText("proofs-a", "color = vec4(1.0);");
    const core::string other = StageText("proofs-b", "color = vec4(0.5);");
    const core::string broken = StageText("proofs-c", "color = undefinedCall();");

    std::string reason;
    // Index 2 counts the repeated text at 1. The text at 3 still gets its proof, so a failure does
    // not stop the later ones.
    EXPECT_EQ(CheckMetalTexts({good, good, broken, other}, reason), 2);
    EXPECT_NE(reason.find("undefinedCall"), std::string::npos) << reason;
    EXPECT_EQ(ProofCount(m_Folder), 2u);

    // A failure is never remembered: the same text fails again, after proven ones.
    reason.clear();
    EXPECT_EQ(CheckMetalTexts({other, good, broken}, reason), 2);
    EXPECT_NE(reason.find("undefinedCall"), std::string::npos) << reason;
    EXPECT_EQ(CheckMetalTexts({good, other}, reason), -1);
    EXPECT_EQ(ProofCount(m_Folder), 2u);
}

TEST_F(MetalTextCheckTest, NamesTheFirstOfSeveralFailingTexts)
{
    const core::string first = StageText("proofs-d", "color = firstMissing();");
    const core::string second = StageText("proofs-e", "color = secondMissing();");
    std::string reason;
    // Positions 1 and 2 both fail; the lower one is reported.
    EXPECT_EQ(CheckMetalTexts({StageText("proofs-f", "color = vec4(0.0);"), second, first}, reason), 1);
    EXPECT_NE(reason.find("secondMissing"), std::string::npos) << reason;
    EXPECT_EQ(CheckMetalTexts({}, reason), -1);
}

/*
 * Checks the scan that measures function bodies, the parser for the list of permitted long
 * functions, and the comparison of the two. The scan and the parser are fed literal strings. The
 * last test writes a small source tree into the temp folder, searches it for long functions and
 * passes the result on to the comparison. Problems and notes come back separately, so a stale row
 * need not fail a build.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "Tools/FunctionLength/FunctionLength.h"

using namespace FunctionLength;

namespace
{
struct SpanCase
{
    const char* what;
    const char* source;
    std::vector<FunctionSpan> expected;
};
} // namespace

namespace FunctionLength
{
// GoogleTest finds this through argument-dependent lookup, so it has to sit in the namespace of
// FunctionSpan; in the unnamed namespace a failed comparison would not use it. A span prints as "F
// @1 x4".
void PrintTo(const FunctionSpan& span, std::ostream* out)
{
    *out << span.name << " @" << span.firstLine << " x" << span.lines;
}
} // namespace FunctionLength

TEST(FunctionLengthScan, FindsFunctionBodiesAndNothingElse)
{
    const SpanCase cases[] = {
        {"a plain function from its signature to its brace", "int F(int a)\n{\n    return a;\n}\n", {{"F", 1, 4}}},
        {"namespaces, classes, enums and initialisers are no functions",
         "namespace N\n{\nenum class E { A, B };\nconstexpr int kTable[] = {1, 2};\nstruct S\n{\n    int x{0};\n};\n}\n", {}},
        {"an inline method after an access label, not the class",
         "class C\n{\npublic:\n    void M() const\n    {\n        Call();\n    }\n};\n", {{"M", 4, 4}}},
        {"braces in comments, strings, characters, raw strings and directives do not count",
         "void F()\n{\n    // }\n    /* } */\n    const char* s = \"}\";\n    char c = '}';\n    auto r = R\"x(})x\";\n#define X }\n}\n",
         {{"F", 1, 9}}},
        {"a lambda and a local class count in the function that holds them",
         "void F()\n{\n    auto l = [](int a) { return a; };\n    struct L { int G() { return 1; } };\n}\n", {{"F", 1, 5}}},
        {"a template's parameter list is no class; an aligned class is no function",
         "template <class T>\nT Twice(T v)\n{\n    return v + v;\n}\nclass alignas(64) Q\n{\n    int a = 1'000;\n};\n",
         {{"Twice", 1, 5}}},
        {"a macro call before a declaration is neither its name nor its first line",
         "TAVIX_IMPLEMENT_OBJECT(S, 1)\nnamespace\n{\n}\nVORTAN_CLASS_END(S)\nint G()\n{\n    return 0;\n}\nTEST_BODY(A, B)\n{\n}\n",
         {{"G", 6, 4}, {"TEST_BODY", 10, 3}}},
        {"a loop in a lambda without parameters at namespace scope: its header after the last ';' holds no '('",
         "const int kX = []\n{\n    int s = 0;\n    for (int i = 0; i < 2; ++i)\n    {\n        s += i;\n    }\n    return s;\n}();\n",
         {{"(lambda)", 4, 4}}},
        {"a scoped member and a specialisation keep their names",
         "template <>\nvoid A::Play<kDraw>(const V& v)\n{\n}\nA::A() : m_X(1)\n{\n}\n", {{"A::Play<kDraw>", 1, 4}, {"A::A", 5, 3}}},
    };
    // Whole vectors are compared, so a surplus span fails a case just as a missing one does.
    for (const SpanCase& c : cases)
        EXPECT_EQ(FindFunctions(c.source), c.expected) << c.what;
}

TEST(FunctionLengthAllowList, EveryRowNeedsFileNameAndReason)
{
    std::vector<std::string> errors;
    const auto rows = ParseAllowList("# comment\n\nRuntime/A.cpp A::Run  # a table of one-line cases\n"
                                     "Runtime/B.cpp B::Run\n"
                                     "Runtime/C.cpp C::Run extra  # too many words\n",
                                     errors);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].file, "Runtime/A.cpp");
    EXPECT_EQ(rows[0].name, "A::Run");
    EXPECT_EQ(rows[0].reason, "a table of one-line cases");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("line 4"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("line 5"), std::string::npos) << errors[1];
}

TEST(FunctionLengthAllowList, UnlistedLongFunctionFailsAndStaleRowIsOnlyNoted)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("function-length-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(root / "Runtime/Deep");
    // Long has 2 lines of head, 10 calls and a closing brace, 13 in total and above the limit of
    // 10. Short has 3 and stays below it.
    std::string longBody = "void Long()\n{\n";
    for (int i = 0; i < 10; ++i)
        longBody += "    Step();\n";
    longBody += "}\nvoid Short()\n{\n}\n";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // search reads it.
    std::ofstream(root / "Runtime/Deep/Long.cpp") << longBody;
    std::ofstream(root / "Runtime/Deep/Listed.h") << longBody;
    std::ofstream(root / "Runtime/Deep/Notes.txt") << longBody;

    const auto found = FindLongFunctions(root, {"Runtime", "Missing"}, 10);
    // Removed before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the folder behind.
    std::filesystem::remove_all(root);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].file, "Runtime/Deep/Listed.h");
    EXPECT_EQ(found[1].file, "Runtime/Deep/Long.cpp");
    EXPECT_EQ(found[1].span.lines, 13);

    // The second row has the right file but names Short, so it does not excuse Long: Long becomes
    // a problem and the row a note.
    const std::vector<AllowedFunction> allowed = {{"Runtime/Deep/Listed.h", "Long", "reads better long"},
                                                  {"Runtime/Deep/Long.cpp", "Short", "no longer long"}};
    const Comparison comparison = CompareWithAllowList(found, allowed, 10);
    ASSERT_EQ(comparison.problems.size(), 1u);
    EXPECT_NE(comparison.problems[0].find("Runtime/Deep/Long.cpp:1: Long is 13 lines"), std::string::npos) << comparison.problems[0];
    ASSERT_EQ(comparison.notes.size(), 1u);
    EXPECT_NE(comparison.notes[0].find("Runtime/Deep/Long.cpp Short"), std::string::npos) << comparison.notes[0];
}

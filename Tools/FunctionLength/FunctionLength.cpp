/*
 * Measures functions by scanning source text rather than parsing it, then checks the long ones
 * against a list of permitted names. FindLongFunctions hands the text of each matching file to
 * FindFunctions, which first has BlankNonCode turn comments, literals and directives into spaces,
 * so that their braces do not count and offsets still give the right line. At a brace outside a
 * function, the text since the last ';', '{' or '}' is the header, from which the helpers tell
 * whether a body opens and what it is called. CompareWithAllowList matches the results with the
 * rows of ParseAllowList by file and name.
 */
#include "Tools/FunctionLength/FunctionLength.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace FunctionLength
{
namespace
{
bool IsWordChar(char c)
{
    // The cast matters where char is signed: isalnum is undefined for negative values, which the
    // bytes of UTF-8 text would give. The other character tests here cast for the same reason.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Overwrites [from, to) with spaces, keeping line breaks so line numbers stay.
void Blank(std::string& text, size_t from, size_t to)
{
    // Writing in place never changes the length, so an offset in the blanked text is the same
    // offset in the source.
    for (size_t i = from; i < to && i < text.size(); ++i)
        if (text[i] != '\n')
            text[i] = ' ';
}

// True when only blanks stand between i and the start of its line. BlankNonCode works left to
// right, so a comment ahead of a '#' is already spaces when this looks back over it.
bool AtLineStart(const std::string& text, size_t i)
{
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t'))
        --i;
    return i == 0 || text[i - 1] == '\n';
}

// The end of a quoted literal starting at i (past its closing quote).
size_t QuotedEnd(const std::string& text, size_t i)
{
    const char quote = text[i];
    size_t j = i + 1;
    // A backslash takes the next character with it, so an escaped quote does not end the literal.
    // A plain line break does, which keeps an unclosed quote from blanking more than the rest of
    // its line.
    while (j < text.size() && text[j] != quote && text[j] != '\n')
        j += text[j] == '\\' ? 2 : 1;
    // Without a closing quote j can reach the end of the text or, after a trailing backslash, one
    // past it; the minimum keeps the result inside.
    return std::min(j + 1, text.size());
}

// The end of a preprocessor line starting at i, continuation lines included.
size_t DirectiveEnd(const std::string& text, size_t i)
{
    size_t end = text.find('\n', i);
    // A line goes on only when the backslash is the very last character before the break. The
    // position returned is that of the break itself, not the one after it.
    while (end != std::string::npos && end > 0 && text[end - 1] == '\\')
        end = text.find('\n', end + 1);
    return end == std::string::npos ? text.size() : end;
}

// Turns each run of whitespace, line breaks included, into one space and trims both ends, so a
// signature spread over several lines can be matched as one.
std::string Collapse(const std::string& text)
{
    std::string out;
    bool space = false;
    for (char c : text)
    {
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            // The space is only owed here and gets written before the next visible character;
            // leading and trailing blanks therefore leave nothing behind.
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        out += c;
        space = false;
    }
    return out;
}

// A header without its template parameter lists.
std::string DropTemplates(std::string header)
{
    size_t at = 0;
    // The erase below moves the following text to at, so the search resumes at the same place and
    // also finds a second list, as a member template of a class template has.
    while ((at = header.find("template", at)) != std::string::npos)
    {
        size_t open = header.find('<', at);
        if (open == std::string::npos)
            break;
        int depth = 0;
        size_t close = open;
        for (; close < header.size(); ++close)
        {
            // Nested lists are counted: in "template <class T, class U = V<T>> void F()" the depth
            // goes 1, 2, 1, 0, and "void F()" remains.
            depth += header[close] == '<' ? 1 : header[close] == '>' ? -1 : 0;
            if (depth == 0)
                break;
        }
        header.erase(at, close + 1 - at);
    }
    return Collapse(header);
}

// Finds word only where no word character touches it: "class" is not found in "Subclass" or
// "class_id".
bool HasWord(const std::string& text, const char* word)
{
    const size_t length = std::string(word).size();
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    {
        const bool before = at == 0 || !IsWordChar(text[at - 1]);
        const bool after = at + length >= text.size() || !IsWordChar(text[at + length]);
        if (before && after)
            return true;
    }
    return false;
}

// A brace after this header opens a function body (not a namespace, a class or an initialiser).
bool OpensFunction(const std::string& header)
{
    // Without a ')' there are no parameters, which rules out most namespaces, types and brace
    // initialisers at once; a trailing '=' marks an initialiser even if a ')' came earlier.
    if (header.empty() || header.back() == '=' || header.find(')') == std::string::npos)
        return false;
    // Template lists go first because their own "class" keyword would make "template <class T>
    // void F(T x)" look like a type.
    const std::string plain = DropTemplates(header);
    const std::string beforeParameters = plain.substr(0, plain.find('('));
    // Only the text before the first '(' and after the last ')' is tested for keywords, so "void
    // F(struct stat* s)" still counts as a function.
    const std::string afterParameters = plain.substr(plain.rfind(')') + 1);
    for (const char* keyword : {"namespace", "class", "struct", "union", "enum"})
        if (HasWord(beforeParameters, keyword) || HasWord(afterParameters, keyword))
            return false;
    return true;
}

// The name written before the parameters: the word (with scopes and template arguments) before the
// first '(' (before the header's end when it has none: a ')' may close a parenthesis opened on a
// line before the header).
std::string NameOf(const std::string& header)
{
    size_t end = std::min(header.find('('), header.size());
    while (end > 0 && header[end - 1] == ' ')
        --end;
    size_t start = end;
    // Walks back over the characters a name may hold: "void Camera::Render(int x) const" gives
    // "Camera::Render", and the operator signs let "operator==" through whole. A blank ends the
    // walk, so a name never contains one.
    while (start > 0 && (IsWordChar(header[start - 1]) || std::string(":<>~,=!").find(header[start - 1]) != std::string::npos))
        --start;
    // In "auto f = [](int x)" the character before '(' is ']', which no name holds, so nothing is
    // collected and the lambda placeholder is returned.
    return start == end ? std::string("(lambda)") : header.substr(start, end - start);
}

// Returns to when only whitespace is left, and from unchanged when it is already at or past to;
// callers compare the result with to before reading there.
size_t SkipSpaces(const std::string& text, size_t from, size_t to)
{
    while (from < to && std::isspace(static_cast<unsigned char>(text[from])) != 0)
        ++from;
    return from;
}

// The end of an access label ("public:") at start, or start when there is none.
size_t AfterAccessLabel(const std::string& text, size_t start, size_t to)
{
    for (const std::string word : {"public", "protected", "private"})
    {
        const size_t colon = SkipSpaces(text, start + word.size(), to);
        // The second colon test keeps a qualified name from passing as a label. Something must
        // also follow the colon before to, or start is returned.
        if (text.compare(start, word.size(), word) == 0 && colon + 1 < to && text[colon] == ':' && text[colon + 1] != ':')
            return colon + 1;
    }
    return start;
}

// The end of a macro call without a semicolon ("TAVIX_IMPLEMENT_OBJECT(X, 1)") at start, or start.
size_t AfterMacroCall(const std::string& text, size_t start, size_t to)
{
    size_t end = start;
    while (end < to && (std::isupper(static_cast<unsigned char>(text[end])) != 0 || std::isdigit(static_cast<unsigned char>(text[end])) != 0 ||
                        text[end] == '_'))
        ++end;
    // At least two characters are required, and no lower-case letter may follow them, so neither
    // "T(" nor "Foo(" is taken for a macro.
    if (end - start < 2 || (end < to && IsWordChar(text[end])))
        return start;
    size_t open = SkipSpaces(text, end, to);
    if (open >= to || text[open] != '(')
        return start;
    // Parentheses nest in macro arguments, so the call ends where the depth returns to zero. If
    // that does not happen before to, start is returned and nothing is skipped.
    int depth = 0;
    for (size_t i = open; i < to; ++i)
    {
        depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
        if (depth == 0)
            return i + 1;
    }
    return start;
}

// Where a declaration starts in [from, to): past spaces, access labels and macro calls before it
// (a macro call with nothing after it is the declaration).
size_t SignatureStart(const std::string& text, size_t from, size_t to)
{
    size_t start = SkipSpaces(text, from, to);
    // Each pass drops one label or one macro call, so any mixture of them is peeled off in turn.
    // The loop ends because start grows on every pass that does not return.
    for (;;)
    {
        size_t next = AfterAccessLabel(text, start, to);
        if (next == start)
            next = AfterMacroCall(text, start, to);
        next = SkipSpaces(text, next, to);
        // Reaching to means the macro call was all there was: for "TEST(A, B) {" the start stays
        // at TEST instead of leaving an empty header.
        if (next == start || next >= to)
            return start;
        start = next;
    }
}

int LineAt(const std::string& text, size_t position)
{
    // Lines count from 1. A position on a line break belongs to the line that the break ends.
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}
} // namespace

std::string BlankNonCode(const std::string& source)
{
    std::string text = source;
    size_t i = 0;
    while (i < text.size())
    {
        // The order of these tests matters. Comments come before quotes, so an apostrophe in a
        // comment opens no literal, and a raw string is caught at its R, before its quote could be
        // read as an ordinary one.
        const char c = text[i];
        size_t end = i;
        if (text.compare(i, 2, "//") == 0)
            end = text.find('\n', i) == std::string::npos ? text.size() : text.find('\n', i);
        else if (text.compare(i, 2, "/*") == 0)
            end = text.find("*/", i + 2) == std::string::npos ? text.size() : text.find("*/", i + 2) + 2;
        else if (c == 'R' && text.compare(i, 2, "R\"") == 0 && (i == 0 || !IsWordChar(text[i - 1])))
        {
            const size_t open = text.find('(', i);
            std::string closing = ")";
            // The characters between the quote and '(' are the delimiter, and the literal ends
            // only where it is repeated: R"x(a)x" has open at i + 3, takes one character and looks
            // for )x".
            closing.append(text, i + 2, open - i - 2);
            closing += '"';
            const size_t close = text.find(closing, open);
            end = close == std::string::npos ? text.size() : close + closing.size();
        }
        else if (c == '"' || (c == '\'' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))))
            end = QuotedEnd(text, i); // a quote after a digit or letter is a digit separator
        else if (c == '#' && AtLineStart(text, i))
            end = DirectiveEnd(text, i);
        // No branch moved end, so this is ordinary code and is kept.
        if (end == i)
        {
            ++i;
            continue;
        }
        Blank(text, i, end);
        i = end;
    }
    return text;
}

std::vector<FunctionSpan> FindFunctions(const std::string& source)
{
    const std::string text = BlankNonCode(source);
    struct Scope
    {
        bool function;
        size_t start;
        std::string name;
    };
    // The scopes now open, outermost first. A function is pushed once; the braces inside it only
    // move functionDepth.
    std::vector<Scope> scopes;
    int functionDepth = 0; // scopes open inside the outermost function, that one included
    // Just past the last ';', '{' or '}' seen outside a function: where the next header may begin.
    size_t headerStart = 0;
    std::vector<FunctionSpan> found;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // Inside a function only the brace count matters, so lambdas and local types are not
        // reported on their own. The outer function's lines include theirs.
        if (functionDepth > 0)
        {
            if (c == '{')
                ++functionDepth;
            else if (c == '}' && --functionDepth == 0)
            {
                // The reference points into scopes, so the span must be stored before pop_back
                // destroys the entry.
                const Scope& scope = scopes.back();
                const int first = LineAt(text, scope.start);
                found.push_back(FunctionSpan{scope.name, first, LineAt(text, i) - first + 1});
                scopes.pop_back();
                headerStart = i + 1;
            }
            continue;
        }
        if (c == '{')
        {
            // start stays an offset into text for the line number, while the collapsed header
            // serves only for recognition and the name.
            const size_t start = SignatureStart(text, headerStart, i);
            const std::string header = Collapse(text.substr(start, i - start));
            if (OpensFunction(header))
            {
                scopes.push_back(Scope{true, start, NameOf(DropTemplates(header))});
                functionDepth = 1;
            }
            else
                scopes.push_back(Scope{false, i, std::string()});
            headerStart = i + 1;
        }
        else if (c == '}')
        {
            // A closing brace with no open scope is ignored, so unbalanced text cannot pop an
            // empty vector.
            if (!scopes.empty())
                scopes.pop_back();
            headerStart = i + 1;
        }
        else if (c == ';')
            headerStart = i + 1;
    }
    return found;
}

std::vector<LongFunction> FindLongFunctions(const std::filesystem::path& root, const std::vector<std::string>& folders, int limit)
{
    std::vector<LongFunction> found;
    for (const std::string& folder : folders)
    {
        // A folder that does not exist is passed over without a message.
        if (!std::filesystem::is_directory(root / folder))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder))
        {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".mm" && extension != ".inl"))
                continue;
            std::ifstream stream(entry.path(), std::ios::binary);
            std::ostringstream contents;
            contents << stream.rdbuf();
            // The generic form uses '/' on every platform, which is how the path must be written
            // in the allow-list to match.
            const std::string file = std::filesystem::relative(entry.path(), root).generic_string();
            for (const FunctionSpan& span : FindFunctions(contents.str()))
                if (span.lines > limit)
                    found.push_back(LongFunction{file, span});
        }
    }
    // Directory iteration has no specified order; sorting makes the report the same from run to
    // run.
    std::sort(found.begin(), found.end(), [](const LongFunction& a, const LongFunction& b) {
        return a.file != b.file ? a.file < b.file : a.span.firstLine < b.span.firstLine;
    });
    return found;
}

std::vector<AllowedFunction> ParseAllowList(const std::string& text, std::vector<std::string>& errors)
{
    std::vector<AllowedFunction> allowed;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so number is the line an editor shows.
    for (int number = 1; std::getline(lines, line); ++number)
    {
        const std::string trimmed = Collapse(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const size_t hash = trimmed.find('#');
        std::istringstream fields(trimmed.substr(0, hash));
        AllowedFunction row;
        std::string extra;
        // The fields are split at blanks, so a file path containing one cannot be listed. A third
        // word before the '#' lands in extra and makes the row malformed.
        fields >> row.file >> row.name >> extra;
        row.reason = hash == std::string::npos ? std::string() : Collapse(trimmed.substr(hash + 1));
        if (row.name.empty() || !extra.empty() || row.reason.empty())
        {
            errors.push_back("allow-list line " + std::to_string(number) + ": expected \"<file> <function>  # <reason>\": " + line);
            continue;
        }
        allowed.push_back(row);
    }
    return allowed;
}

Comparison CompareWithAllowList(const std::vector<LongFunction>& found, const std::vector<AllowedFunction>& allowed, int limit)
{
    Comparison result;
    // A row matches by file and name without a line number, so it survives edits above the
    // function. It also covers every overload of that name in the file.
    const auto listed = [&](const std::string& file, const std::string& name) {
        return std::any_of(allowed.begin(), allowed.end(), [&](const AllowedFunction& row) { return row.file == file && row.name == name; });
    };
    for (const LongFunction& function : found)
        if (!listed(function.file, function.span.name))
            result.problems.push_back(function.file + ":" + std::to_string(function.span.firstLine) + ": " + function.span.name + " is " +
                                      std::to_string(function.span.lines) + " lines (limit " + std::to_string(limit) +
                                      "): cut it into named steps, or list it with the reason it reads better long");
    for (const AllowedFunction& row : allowed)
    {
        // Looks the other way for rows that match nothing in found, whether the function became
        // shorter, was renamed or went away. These go to notes, apart from problems.
        const bool stillLong = std::any_of(found.begin(), found.end(), [&](const LongFunction& function) {
            return function.file == row.file && function.span.name == row.name;
        });
        if (!stillLong)
            result.notes.push_back(row.file + " " + row.name + " is listed but no longer over the limit: take it out of the list");
    }
    return result;
}
} // namespace FunctionLength

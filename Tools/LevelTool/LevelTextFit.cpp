/*
 * Lays out text in the built-in font through FreeType and reports what would not fit its box.
 * Measure decodes the UTF-8, walks the glyph advances once to split the lines and derives the
 * height from the scaled ascent and line spacing; HeightToFit and CheckScene rest on it.
 * CheckScene first indexes a scene's objects by id, then resolves each text's box through its
 * parent rect transforms. One font face and its cache of advances serve every call and change as
 * they measure, so calls must not overlap.
 */
#include "Tools/LevelTool/LevelTextFit.h"

#include <array>
#include <cmath>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <rapidjson/document.h>

#include "Platform/Shell/ShellJson.h"
#include "Tools/ContentBuilder/ContentBuiltinFont.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/SceneSourceReading.h"

namespace LevelTextFit
{
namespace
{
// The player reads the built-in font's ascent and line spacing at its own size and scales them.
constexpr int kMetricsSize = 16;
// The player widens the box by this before it compares.
constexpr double kExtentEpsilon = 0.0001;

struct Face
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double ascent = 0;      // at kMetricsSize
    double lineSpacing = 0; // at kMetricsSize
    std::string error;

    Face()
    {
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kBuiltinFontSourceFile, 0, &face) != 0)
        {
            error = std::string("cannot read the built-in font ") + kBuiltinFontSourceFile;
            // A null face is the mark of failure: Measure tests it before use and the destructor
            // skips it.
            face = nullptr;
            return;
        }
        FT_Set_Pixel_Sizes(face, kMetricsSize, 0);
        // The design values are scaled here because FreeType's own size metrics are rounded to
        // whole pixels: an ascender of 1900 in an em of 2048 units gives 14.84 at 16 pixels.
        const double perUnit = double(face->size->metrics.y_ppem) / double(face->units_per_EM);
        ascent = double(face->ascender) * perUnit;
        lineSpacing = double(face->height) * perUnit;
    }
    ~Face()
    {
        // The face goes first, since closing the library would free it too.
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    // A glyph's advance in whole pixels at the size, unhinted as the player renders it.
    double Advance(uint32_t code, int size)
    {
        const auto key = std::make_pair(code, size);
        const auto found = advances.find(key);
        if (found != advances.end())
            return found->second;
        // Stays 0 for a character the font lacks or cannot load; that 0 is cached too, so the
        // character takes no width.
        double advance = 0;
        // At 72 dpi a point is a pixel, and FreeType takes the size in 64ths.
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(size) * 64, 72, 72) == 0)
        {
            const FT_UInt index = FT_Get_Char_Index(face, code);
            // The advance comes in 64ths of a pixel as well: 600 is 9.375 and rounds to 9.
            if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0)
                advance = std::floor(double(face->glyph->advance.x) / 64.0 + 0.5);
        }
        return advances[key] = advance;
    }
    std::map<std::pair<uint32_t, int>, double> advances;
};

Face& TheFace()
{
    // Built on the first call and kept until the program ends, so the font is opened once.
    static Face face;
    return face;
}

double Round(double v)
{
    // Halves go up even below zero: -2.5 gives -2, where std::round gives -3.
    return std::floor(v + 0.5);
}

std::vector<uint32_t> Codes(const std::string& text)
{
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many bytes follow and how many of its own bits count. For E2 82
        // AC two follow, the mask 0x3F >> 2 keeps the 2 of E2, and the loop below builds 0x20AC.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        // The bound keeps a sequence cut off by the text's end from being read past it.
        for (int k = 1; k <= extra && i + size_t(k) < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        codes.push_back(code);
        i += size_t(extra) + 1;
    }
    return codes;
}

std::string Utf8(const std::vector<uint32_t>& codes, size_t from, size_t to)
{
    std::string text;
    for (size_t i = from; i < to; ++i)
    {
        const uint32_t c = codes[i];
        if (c < 0x80)
            text += char(c);
        else if (c < 0x800)
            text += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else
            text += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    }
    return text;
}
} // namespace

// The player's wrap: a glyph that would pass the width moves its word to a new line, or breaks
// the word where a line holds nothing else; spaces never wrap. The first line's height is the
// ascent, each further line adds the line spacing.
bool Measure(const std::string& text, int pointSize, double width, Layout& layout, std::string& error)
{
    Face& face = TheFace();
    if (face.face == nullptr)
    {
        error = face.error;
        return false;
    }
    layout = {};
    const std::vector<uint32_t> codes = Codes(text);
    const double wrap = width + kExtentEpsilon;
    // The pen's position and the current word's start, both in pixels from the line's start;
    // lineStart and wordStart are the matching places in `codes`.
    double cursor = 0, wordStartX = 0;
    size_t lineStart = 0, wordStart = 0;
    bool inSpaces = false;
    // Closes the line before `end`. The text loses its trailing spaces, but the width handed in
    // still counts them.
    auto finish = [&](size_t end, double lineWidth) {
        size_t last = end;
        while (last > lineStart && codes[last - 1] == ' ')
            --last;
        layout.lines.push_back(Utf8(codes, lineStart, last));
        layout.widest = std::max(layout.widest, int(lineWidth));
    };
    for (size_t i = 0; i < codes.size(); ++i)
    {
        const uint32_t c = codes[i];
        if (c == '\n')
        {
            // A newline at the very end still leaves an empty last line, which the call after the
            // loop adds.
            finish(i, cursor);
            cursor = wordStartX = 0;
            lineStart = wordStart = i + 1;
            inSpaces = false;
            continue;
        }
        const double advance = face.Advance(c, pointSize);
        if (c == ' ')
        {
            // Spaces may run past the width; it is the next glyph that then moves to a new line.
            inSpaces = true;
            cursor += advance;
            continue;
        }
        if (inSpaces)
        {
            // The first glyph after spaces starts a word, the place where the line may be cut.
            inSpaces = false;
            wordStart = i;
            wordStartX = cursor;
        }
        // With a width of 50 and every glyph and space 10 wide, "aaa bbb" meets this at the second
        // b: the cursor is 50 and the word began at 40. The line "aaa" closes, the cursor becomes
        // 10 for the b already carried over, and this b follows it.
        if (cursor + advance > wrap)
        {
            // The word fills the line from its start, so the cut falls before this glyph. A first
            // glyph wider than the box counts as broken too and leaves an empty line before it.
            if (wordStart == lineStart)
            {
                layout.wordBroken = true;
                wordStart = i;
                wordStartX = cursor;
            }
            finish(wordStart, wordStartX);
            cursor -= wordStartX;
            lineStart = wordStart;
            wordStartX = 0;
        }
        cursor += advance;
    }
    // Runs for an empty text as well, so there is at least one line and the count less one below
    // cannot wrap around.
    finish(codes.size(), cursor);
    // Ascent and spacing are rounded separately, before the lines are multiplied: 14.84 and 18.4
    // at size 16 become 30 and 37 at size 32, so three lines need 30 + 2 * 37 = 104.
    const double ascent = Round(face.ascent * pointSize / kMetricsSize);
    const double spacing = Round(face.lineSpacing * pointSize / kMetricsSize);
    layout.height = int(ascent + spacing * double(layout.lines.size() - 1));
    return true;
}

int HeightToFit(const std::string& text, int pointSize, double width, int height)
{
    Layout layout;
    std::string error;
    // An unreadable font leaves the height as given and its error is dropped here; Measure or
    // CheckScene reports it.
    if (!Measure(text, pointSize, width, layout, error))
        return height;
    return std::max(height, layout.height);
}

namespace
{
using Value = rapidjson::Value;

using SceneSourceReading::Member;
using SceneSourceReading::RefOf;

// The fields point into the parsed document, which must outlive this index.
struct Scene
{
    std::map<int, const Value*> fields;      // by id
    std::map<int, int> rectOfObject;         // game object -> its rect transform
    std::map<int, std::string> nameOfObject; // game object -> its name

    // A rect transform's size: a stretched side spans that share of the parent's, plus the size delta.
    std::array<double, 2> Size(int rect, int depth = 0) const
    {
        const auto found = fields.find(rect);
        // The depth limit ends a chain of parents that loops back on itself.
        if (found == fields.end() || depth > 64)
            return {LevelFrontScenes::kScreenWidth, LevelFrontScenes::kScreenHeight};
        const Value& f = *found->second;
        const int father = RefOf(f, "m_Father");
        // A rect with no parent rect is taken as the canvas and gets the screen's size, whatever
        // its own fields say.
        if (father == 0 || !rects.count(father))
            return {LevelFrontScenes::kScreenWidth, LevelFrontScenes::kScreenHeight};
        std::array<double, 2> size{};
        const char* axes[] = {"x", "y"};
        std::array<double, 2> parent{-1, -1};
        for (int a = 0; a < 2; ++a)
        {
            const double span = Member(f, "m_AnchorMax", axes[a], 0.5) - Member(f, "m_AnchorMin", axes[a], 0.5);
            size[size_t(a)] = Member(f, "m_SizeDelta", axes[a], 100);
            // Anchors 0 and 1 under a parent 640 wide with a size delta of -40 give 600. The
            // parent is resolved only for a stretched side; its negative start means not yet
            // known.
            if (span != 0)
            {
                if (parent[0] < 0)
                    parent = Size(father, depth + 1);
                size[size_t(a)] += span * parent[size_t(a)];
            }
        }
        return size;
    }
    // Ids of the rect transforms; a father not among them ends the climb.
    std::map<int, bool> rects;
};
} // namespace

bool CheckScene(const std::string& sceneName, const std::string& sceneText, std::vector<std::string>& errors)
{
    ShellJsonDocument document; // its parse stacks are safe to test for room while empty
    document.Parse(sceneText.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("objects") || !document["objects"].IsArray())
    {
        errors.push_back(sceneName + ": not a scene source");
        return false;
    }
    Scene scene;
    for (const Value& object : document["objects"].GetArray())
    {
        if (!object.IsObject() || !object.HasMember("id") || !object.HasMember("fields") || !object["id"].IsInt())
            continue;
        const int id = object["id"].GetInt();
        const Value& fields = object["fields"];
        scene.fields[id] = &fields;
        const std::string className = object.HasMember("class") && object["class"].IsString() ? object["class"].GetString() : "";
        if (className == "RectTransform")
        {
            scene.rects[id] = true;
            scene.rectOfObject[RefOf(fields, "m_GameObject")] = id;
        }
        else if (className == "GameObject" && fields.HasMember("m_Name") && fields["m_Name"].IsString())
            scene.nameOfObject[id] = fields["m_Name"].GetString();
    }
    // The list may already hold errors from other scenes, so success means that this call added
    // none.
    const size_t before = errors.size();
    for (const auto& [id, fields] : scene.fields)
    {
        const Value& f = *fields;
        // A text is known by its fields, not by its class name.
        if (!f.IsObject() || !f.HasMember("content") || !f["content"].IsString() || !f.HasMember("fontSettings"))
            continue;
        const std::string content = f["content"].GetString();
        const Value& font = f["fontSettings"];
        if (content.empty() || !font.IsObject() || !font.HasMember("pointSize") || !font["pointSize"].IsInt())
            continue;
        const int pointSize = font["pointSize"].GetInt();
        const int object = RefOf(f, "m_GameObject");
        const auto rect = scene.rectOfObject.find(object);
        // Without a rect transform on its object the text has no box to be checked against.
        if (rect == scene.rectOfObject.end())
            continue;
        const std::array<double, 2> box = scene.Size(rect->second);
        Layout layout;
        std::string error;
        if (!Measure(content, pointSize, box[0], layout, error))
        {
            // The face is shared, so every further text would fail the same way.
            errors.push_back(error);
            return false;
        }
        const std::string where = sceneName + ": the text \"" + content + "\" of \"" + scene.nameOfObject[object] + "\" (size " +
                                  std::to_string(pointSize) + ", box " + std::to_string(int(box[0])) + " x " + std::to_string(int(box[1])) + ")";
        // A broken word is reported alone, even when the text is also too tall.
        if (layout.wordBroken)
            errors.push_back(where + " breaks a word wider than its box");
        else if (layout.height > box[1] + kExtentEpsilon)
            errors.push_back(where + " needs " + std::to_string(layout.lines.size()) + " lines, " + std::to_string(layout.height) +
                             " pixels high: the player cuts what lies below its box");
    }
    return errors.size() == before;
}
} // namespace LevelTextFit

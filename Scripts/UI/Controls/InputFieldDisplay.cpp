/*
 * Turns an input field's text into what the player sees: the shown part of the text, the caret or
 * selection, and the selection made by dragging. RefreshLabel lays out the full text in a private
 * generator, picks the window from windowStart to windowEnd that fits the view around the focus,
 * and hands just that slice to the text view. Positions in the field and positions in the text
 * view therefore differ by windowStart, and the caret, selection and pointer code converts between
 * them. Caret changes queue a graphic rebuild, which refills one mesh on a separate caret object.
 * Blinking and scrolling during a drag outside the view run as coroutines that end when their
 * flags drop and then clear their handles.
 */
#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/Rendering/Display.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/Layout/LayoutElement.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;
using namespace TavixEngine::EventSystems;

namespace
{
// Appended to the field's name for its caret object.
constexpr const char* kCaretSuffix = " Input Caret";
// The caret object is never saved (hide flags 52).
constexpr HideFlags kCaretFlags = HideFlags::DontSave;
// Stands in for units the generator's text cannot carry one for one: a zero unit would end it, and a
// surrogate without its partner would come back as three replacement characters. Each becomes one
// replacement character, so the generator's records keep the field's 16-bit positions.
constexpr char16_t kReplacementChar = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Replaces units in place and keeps the length. For example D83D DE00 0000 DE00 becomes D83D DE00
// FFFD FFFD: the pair stays, while the zero and the low half without a partner are replaced.
void MakeGeneratorSafe(std::u16string& units)
{
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t c = units[i];
        // The low half has to be stepped over here; met by itself on the next turn it would count
        // as unpaired and be replaced.
        if (IsHighSurrogate(c) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]))
            ++i; // a whole pair
        else if (c == 0 || IsHighSurrogate(c) || IsLowSurrogate(c))
            units[i] = kReplacementChar;
    }
}

template <class T>
T At(System::Collections::Generic::List<T>* list, int32_t index)
{
    return list->get_Item(index);
}

// Clamping comes before the cast because a float outside a byte's range has no defined conversion.
// The cast drops the fraction, so 0.5 gives 127.
Color32 ToBytes(Color colour)
{
    const auto channel = [](float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f); };
    return Color32(channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a));
}
} // namespace

// Made on first use and kept. It holds the records of the full text, unlike textView's own
// generator, which works on the shown window, so indices from one must not be used with the other
// unless windowStart is taken into account.
TextGenerator* InputField::LayoutGenerator()
{
    if (layoutGenerator == nullptr)
        layoutGenerator = VortanNew<TextGenerator>(kLayoutGeneratorCapacity);
    return layoutGenerator;
}

// --- The shown text ---------------------------------------------------------------------------------------
void InputField::RefreshLabel()
{
    // labelRefreshing turns away a nested call while a refresh is under way. Each path past this
    // point has to reach the end of the method, where the flag is cleared, or the label would stop
    // updating.
    if (!Object::IsAlive(textView) || !Object::IsAlive(textView->GetFont()) || labelRefreshing)
        return;
    labelRefreshing = true;
    std::u16string full(Units());
    System::String* composition = CompositionText();
    // The pending composition is put into a local copy at the clamped anchor, so it is laid out
    // and drawn like typed text while the field's stored text stays as it was.
    if (!System::String::IsNullOrEmpty(composition))
        full.insert(static_cast<size_t>(std::clamp(anchorPos, 0, TextLength())), composition->Chars(),
                    static_cast<size_t>(composition->Length()));
    // One mask character for each 16-bit unit keeps the caret indices valid for the masked text; a
    // surrogate pair therefore shows as two.
    std::u16string shown = inputType == InputEntryKind::MaskedEntry ? std::u16string(full.size(), asteriskChar) : full;
    MakeGeneratorSafe(shown);
    // Judged with the composition included, so the hint goes away as soon as composing starts,
    // before anything is committed.
    const bool empty = full.empty();
    if (Object::IsAlive(emptyHint))
        emptyHint->set_enabled(empty);
    // Without editing the window is reset to the whole text from its start; FitWindowToIndex then
    // cuts it down to what fits.
    if (!editing)
    {
        windowStart = 0;
        windowEnd = TextLength();
    }
    System::String* content = System::String::Empty();
    if (!empty)
    {
        const Vector2 extents = textView->GetRectTransform()->get_rect().GetSize();
        TextGenerationSettings settings = textView->BuildGeneratorSettings(extents);
        settings.outOfBoundsFlag = true;
        System::String* whole = System::String::New(shown.data(), static_cast<int32_t>(shown.size()));
        // The full text must be laid out before FitWindowToIndex runs, since that method reads the
        // line and character records made here.
        LayoutGenerator()->PopulateWithErrors(whole, settings, get_gameObject());
        FitWindowToIndex(focusWithComposition());
        const int32_t length = static_cast<int32_t>(shown.size());
        // The window can be left over from a longer text, so both ends are brought into range
        // before substr. With length 5 and a window of 7 to 9, start and end both become 5 and the
        // slice is empty.
        const int32_t start = std::clamp(windowStart, 0, length);
        const int32_t end = std::clamp(std::min(windowEnd, length), start, length);
        std::u16string window = shown.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        MakeGeneratorSafe(window); // the window's edges may split a pair
        content = System::String::New(window.data(), static_cast<int32_t>(window.size()));
        // Shows the caret and starts its cycle anew after a text change, so it does not vanish
        // while the user types. It has no effect when the field is not being edited.
        RestartBlink();
    }
    // For an empty text this is the empty string, which clears what was shown before.
    textView->SetContent(content);
    MarkCaretDirty();
    labelRefreshing = false;
}

// This only queues the field. The mesh is refilled later, when the queue calls RebuildCaret with
// GraphicLate, so callers may still change caret state after this call.
void InputField::MarkCaretDirty()
{
    CanvasRebuildQueue::QueueForGraphic(AsRebuildable(this));
}

// Moves the window as little as needed to bring index into it. Multi-line fields move by whole
// lines and compare heights, single-line fields move by characters and add up widths. Without
// laid-out lines the window stays as it is.
void InputField::FitWindowToIndex(int32_t index)
{
    TextGenerator* gen = LayoutGenerator();
    const int32_t lineCount = gen->get_lineCount();
    if (lineCount <= 0)
        return;
    auto* lines = gen->get_lines();
    // These extents are compared directly with the records' tops, heights and widths, without the
    // pixels-per-unit division that the drawing code applies.
    const Vector2 extents = gen->get_rectExtents().GetSize();
    const auto top = [&](int32_t line) { return At(lines, line).topY; };
    // Tops fall from line to line, so a bottom is the top minus the height: top -16 and height 16
    // give -32.
    const auto bottomOf = [&](int32_t line) { return At(lines, line).topY - static_cast<float>(At(lines, line).height); };
    if (get_multiLine())
    {
        const int32_t caretLine = LineOfChar(index, gen);
        if (index > windowEnd)
        {
            windowEnd = LineEndIndex(gen, caretLine);
            const float bottom = bottomOf(caretLine);
            int32_t start = caretLine;
            while (start > 0 && top(start - 1) - bottom <= extents.y)
                --start;
            windowStart = LineStartIndex(gen, start);
            return;
        }
        // Above the window the start moves to the caret's line; otherwise the old start is kept
        // and later rounded to the start of its line.
        if (index < windowStart)
            windowStart = LineStartIndex(gen, caretLine);
        int32_t start = LineOfChar(windowStart, gen);
        int32_t end = start;
        const float windowTop = top(start);
        float bottom = bottomOf(end);
        while (end < lineCount - 1)
        {
            // Set before the test on purpose: after a break, bottom belongs to the line that did
            // not fit, and the upward loop below depends on that.
            bottom = bottomOf(end + 1);
            if (windowTop - bottom > extents.y)
                break;
            ++end;
        }
        windowEnd = LineEndIndex(gen, end);
        // Pulls earlier lines in when the text ends before the view is full, for example after
        // lines were deleted. If the loop above broke off, bottom already lies too far down for
        // another line, so nothing is added here.
        while (start > 0 && top(start - 1) - bottom <= extents.y)
            --start;
        windowStart = LineStartIndex(gen, start);
        return;
    }
    auto* characters = gen->get_characters();
    // The smaller of the two counts bounds the reads below, so they stay within the records that
    // exist.
    const int32_t visible = std::min(gen->get_characterCountVisible(), characters->get_Count());
    windowEnd = std::min(windowEnd, visible);
    float width = 0.0f;
    // The window is built to end at the caret, also when the caret stands at the end of an already
    // scrolled window. With a width of 50, characters 20 wide and index 6, characters 5 and 4 fit,
    // 3 would make 60, and the window starts at 4.
    if (index > windowEnd || (index == windowEnd && windowStart > 0))
    {
        windowEnd = std::min(index, visible);
        int32_t s = windowEnd - 1;
        for (; s >= 0; --s)
        {
            const float charWidth = At(characters, s).charWidth;
            if (width + charWidth > extents.x)
                break;
            width += charWidth;
        }
        // The loop stops on the first character that did not fit, or on -1 when everything fitted,
        // so the start is one further on.
        windowStart = s + 1;
    }
    else
    {
        // The start stays unless the caret lies left of it. The end is collapsed onto the start,
        // and with width still 0 the loop below measures the window afresh.
        if (index < windowStart)
            windowStart = index;
        windowEnd = windowStart;
    }
    // Both branches end here: width already counts what the first one chose, or is 0 after the
    // second, and the window grows to the right until the next character would overflow.
    while (windowEnd < visible)
    {
        width += At(characters, windowEnd).charWidth;
        if (width > extents.x)
            break;
        ++windowEnd;
    }
}

// --- Line and position queries ----------------------------------------------------------------------------
int32_t InputField::LineOfChar(int32_t index, TextGenerator* gen)
{
    auto* lines = gen->get_lines();
    const int32_t count = std::min(gen->get_lineCount(), lines->get_Count());
    for (int32_t i = 0; i < count - 1; ++i)
        if (At(lines, i + 1).startCharIdx > index)
            return i;
    // Positions past the last start belong to the last line. Without lines the answer is still 0,
    // so a caller that reads the line's record has to check the count itself.
    return std::max(count - 1, 0);
}

// A line number out of range is clamped to the first or last line; without lines the result is 0.
int32_t InputField::LineStartIndex(TextGenerator* gen, int32_t line)
{
    auto* lines = gen->get_lines();
    const int32_t count = std::min(gen->get_lineCount(), lines->get_Count());
    if (count <= 0)
        return 0;
    return At(lines, std::clamp(line, 0, count - 1)).startCharIdx;
}

int32_t InputField::LineEndIndex(TextGenerator* gen, int32_t line)
{
    auto* lines = gen->get_lines();
    const int32_t count = std::min(gen->get_lineCount(), lines->get_Count());
    line = std::max(line, 0);
    if (line + 1 < count)
        return At(lines, line + 1).startCharIdx - 1;
    return gen->get_characterCountVisible();
}

// Moves up a line while keeping the horizontal place: it takes the first character of the line
// above whose x reaches that of the current one, or that line's end if the line is shorter. On the
// first line toFirst chooses between the text's start and staying put.
int32_t InputField::LineUpIndex(int32_t index, bool toFirst)
{
    TextGenerator* gen = LayoutGenerator();
    auto* characters = gen->get_characters();
    if (index < 0 || index >= characters->get_Count())
        return 0;
    const float x = At(characters, index).cursorPos.x;
    const int32_t line = LineOfChar(index, gen);
    if (line <= 0)
        return toFirst ? 0 : index;
    const int32_t end = LineStartIndex(gen, line) - 1;
    for (int32_t i = LineStartIndex(gen, line - 1); i < end && i < characters->get_Count(); ++i)
        if (At(characters, i).cursorPos.x >= x)
            return i;
    return end;
}

// The counterpart of LineUpIndex. An index at or past the visible characters has no line below it
// and goes to the end of the text; on the last line toLast chooses between that end and staying
// put.
int32_t InputField::LineDownIndex(int32_t index, bool toLast)
{
    TextGenerator* gen = LayoutGenerator();
    auto* characters = gen->get_characters();
    if (index < 0 || index >= gen->get_characterCountVisible() || index >= characters->get_Count())
        return TextLength();
    const float x = At(characters, index).cursorPos.x;
    const int32_t line = LineOfChar(index, gen);
    if (line + 1 >= gen->get_lineCount())
        return toLast ? TextLength() : index;
    const int32_t end = LineEndIndex(gen, line + 1);
    for (int32_t i = LineStartIndex(gen, line + 1); i < end && i < characters->get_Count(); ++i)
        if (At(characters, i).cursorPos.x >= x)
            return i;
    return end;
}

// Returns -1 above the first line and the line count below the last, so callers must handle both.
// Single-line fields answer 0 whatever the height.
int32_t InputField::LineAtY(Vector2 point, TextGenerator* gen)
{
    if (!get_multiLine())
        return 0;
    // The point is scaled up to the generator's pixels here, so the records below can be compared
    // without dividing each one.
    const float y = point.y * VortanNotNull(textView)->TextPixelsPerUnit();
    auto* lines = gen->get_lines();
    const int32_t count = std::min(gen->get_lineCount(), lines->get_Count());
    float previousBottom = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float lineTop = At(lines, i).topY;
        const float bottom = lineTop - static_cast<float>(At(lines, i).height);
        // The point lies above this line but below the previous one, so the gap is split in the
        // middle. With the previous bottom at 34 and this top at 30, the border is 32: y 33
        // belongs to the line before, y 31 to this one.
        if (y > lineTop)
            return y > lineTop - 0.5f * (lineTop - previousBottom) ? i - 1 : i;
        if (y > bottom)
            return i;
        previousBottom = bottom;
    }
    return count;
}

// Works on the text view's generator, so the result counts from the start of the shown window;
// Dragged adds windowStart to get a position in the field.
int32_t InputField::IndexAtPoint(Vector2 point)
{
    TextGenerator* gen = VortanNotNull(textView)->GetTextGenerator();
    if (gen->get_lineCount() == 0)
        return 0;
    const int32_t line = LineAtY(point, gen);
    if (line < 0)
        return 0;
    if (line >= gen->get_lineCount())
        return gen->get_characterCountVisible();
    auto* characters = gen->get_characters();
    const float pixelsPerUnit = textView->TextPixelsPerUnit();
    const int32_t end = LineEndIndex(gen, line);
    const int32_t visible = std::min(gen->get_characterCountVisible(), characters->get_Count());
    for (int32_t i = LineStartIndex(gen, line); i < end && i < visible; ++i)
    {
        const UICharInfo info = At(characters, i);
        const float cx = info.cursorPos.x / pixelsPerUnit;
        // Picks the nearer edge of the character. With its left edge at 10 and a width of 8, x 13
        // gives this index (3 against 5), while x 15 moves on to the next.
        if (point.x - cx < cx + info.charWidth / pixelsPerUnit - point.x)
            return i;
    }
    return end;
}

// --- The caret's blink ------------------------------------------------------------------------------------
void InputField::RestartBlink()
{
    // blinkStart is the zero point of the blink cycle, so the caret stays lit for a full half
    // period from now.
    if (!editing)
        return;
    caretShown = true;
    blinkStart = Time::get_unscaledTime();
    EnsureBlinking();
}

void InputField::EnsureBlinking()
{
    if (!editing)
        return;
    if (blinkRate > 0.0f)
    {
        // A handle that is not null means a routine is running; starting another would have two of
        // them toggling caretShown.
        if (blinkRoutine == nullptr)
        {
            VortanCoroutine routine = BlinkRoutine();
            blinkRoutine = StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
        }
    }
    else
        caretShown = true; // a steady caret
}

VortanCoroutine InputField::BlinkRoutine()
{
    caretShown = true;
    // This yield puts a pause between the start and the line that clears blinkRoutine, so the
    // clearing cannot fall into the same step in which EnsureBlinking stores the handle.
    co_yield nullptr;
    while (editing && blinkRate > 0.0f)
    {
        // The rate is in blinks per second and is read again on each turn. At rate 2 the period is
        // 0.5 s: 0.6 s after the start the remainder is 0.1, below 0.25, so the caret is on; at
        // 0.8 s it is 0.3 and the caret is off.
        const float period = 1.0f / blinkRate;
        const bool on = std::fmod(Time::get_unscaledTime() - blinkStart, period) < period * 0.5f;
        if (on != caretShown)
        {
            caretShown = on;
            // A selection is drawn in place of the caret, so a toggle then changes nothing visible
            // and needs no rebuild.
            if (!HasSelection())
                MarkCaretDirty();
        }
        co_yield nullptr;
    }
    // Lets EnsureBlinking start a new routine the next time editing begins.
    blinkRoutine = nullptr;
}

// --- The caret object and its mesh ------------------------------------------------------------------------
void InputField::RebuildCaret(RebuildPhase phase)
{
    if (phase == RebuildPhase::GraphicLate)
        RefreshCaretGeometry();
}

void InputField::RefreshCaretGeometry()
{
    if (!HideInputLine())
        return; // the keyboard shows its own text line
    // Asks whether the renderer is alive, not whether it was ever made, so a caret object that was
    // destroyed is built again.
    if (!Object::IsAlive(caretRenderer) && Object::IsAlive(textView))
    {
        auto* caret = VortanNew<GameObject>(System::String::Concat(get_gameObject()->get_name(), System::String::New(kCaretSuffix)));
        caret->set_hideFlags(kCaretFlags);
        caretRect = caret->AddComponentOfType<RectTransform>();
        // With the same parent as the text view, the local placement values can be copied one for
        // one in MatchCaretToText.
        caretRect->SetParent(textView->get_transform()->GetParent(), true);
        caretRect->SetAsFirstSibling();
        caret->set_layer(get_gameObject()->get_layer());
        caretRenderer = caret->AddComponentOfType<CanvasRenderer>();
        caretRenderer->SetMaterialAndTexture(Graphic::DefaultUiMaterial(), Texture2D::get_whiteTexture());
        // The caret stands among the text view's siblings and must not take up room if their
        // parent arranges its children.
        caret->AddComponentOfType<LayoutElement>()->set_excludeFromLayout(true);
        MatchCaretToText();
    }
    if (!Object::IsAlive(caretRenderer))
        return;
    if (caretMesh == nullptr)
        caretMesh = VortanNew<Mesh>();
    FillCaretMesh(caretMesh);
    caretRenderer->SetMesh(caretMesh);
}

// Lays the caret's rectangle exactly over the text view's, because the mesh is built in the text
// view's local coordinates. Values are written when at least one differs, and then all of them
// together.
void InputField::MatchCaretToText()
{
    if (!Object::IsAlive(textView) || !Object::IsAlive(caretRect))
        return;
    RectTransform* view = textView->GetRectTransform();
    const auto differs2 = [](Vector2 a, Vector2 b) { return Vector2::ApproxNotEqual(a, b); };
    const bool differs = Vector3::ApproxNotEqual(view->get_localPosition(), caretRect->get_localPosition()) ||
                         Quaternion::NotEqual(view->get_localRotation(), caretRect->get_localRotation()) ||
                         Vector3::ApproxNotEqual(view->get_localScale(), caretRect->get_localScale()) ||
                         differs2(view->get_anchorMin(), caretRect->get_anchorMin()) ||
                         differs2(view->get_anchorMax(), caretRect->get_anchorMax()) ||
                         differs2(view->get_anchoredPosition(), caretRect->get_anchoredPosition()) ||
                         differs2(view->get_sizeDelta(), caretRect->get_sizeDelta()) || differs2(view->get_pivot(), caretRect->get_pivot());
    if (!differs)
        return;
    caretRect->set_localPosition(view->get_localPosition());
    caretRect->set_localRotation(view->get_localRotation());
    caretRect->set_localScale(view->get_localScale());
    caretRect->set_anchorMin(view->get_anchorMin());
    caretRect->set_anchorMax(view->get_anchorMax());
    caretRect->set_anchoredPosition(view->get_anchoredPosition());
    caretRect->set_sizeDelta(view->get_sizeDelta());
    caretRect->set_pivot(view->get_pivot());
}

// Draws either the caret or the selection. When the field is not being edited the builder stays
// empty, and writing it out removes what was drawn before.
void InputField::FillCaretMesh(Mesh* mesh)
{
    auto* builder = VortanNew<VertexHelper>();
    if (editing && Object::IsAlive(textView))
    {
        const Vector2 rounding = textView->SnapPointToPixels(Vector2(0.0f, 0.0f));
        if (!HasSelection())
            BuildCaretQuad(builder, rounding);
        else
            BuildSelectionQuads(builder, rounding);
    }
    builder->WriteToMesh(mesh);
    // The streams hold the vertices until they are in the mesh, so they are released after the
    // write.
    builder->ReleaseStreams();
}

// Sets up the corners once; BuildCaretQuad reuses the array and overwrites colour and position on
// each build, while the texture coordinates stay.
void InputField::ResetCaretVertices()
{
    caretVertices = System::ArrayOf<UIVertex>::New(kCaretCorners);
    for (int32_t i = 0; i < kCaretCorners; ++i)
    {
        UIVertex vertex = UIVertex::simpleVertex;
        vertex.uv0 = Vector2(0.0f, 0.0f);
        caretVertices->Data()[i] = vertex;
    }
}

void InputField::BuildCaretQuad(VertexHelper* builder, Vector2 rounding)
{
    if (!caretShown)
        return;
    if (caretVertices == nullptr)
        ResetCaretVertices();
    const float w = static_cast<float>(caretThickness);
    // From a field position to one in the shown window: anchor 12 with windowStart 8 gives 4. An
    // anchor left of the window is drawn at its start.
    const int32_t pos = std::max(0, anchorWithComposition() - windowStart);
    TextGenerator* gen = textView->GetTextGenerator();
    if (gen == nullptr || gen->get_lineCount() == 0)
        return;
    auto* characters = gen->get_characters();
    const float pixelsPerUnit = textView->TextPixelsPerUnit();
    float x = pos < characters->get_Count() ? At(characters, pos).cursorPos.x : 0.0f;
    x /= pixelsPerUnit;
    const float rightEdge = textView->GetRectTransform()->get_rect().GetXMax();
    // Trailing characters can reach past the view, so the caret is held at its right edge.
    x = std::min(x, rightEdge);
    const int32_t line = LineOfChar(pos, gen);
    const UILineInfo info = At(gen->get_lines(), line);
    const float top = info.topY / pixelsPerUnit;
    const float h = static_cast<float>(info.height) / pixelsPerUnit;
    const Color32 colour = ToBytes(get_caretTint());
    const Vector2 corners[kCaretCorners] = {{x, top - h}, {x + w, top - h}, {x + w, top}, {x, top}};
    UIVertex* vertices = caretVertices->Data();
    const bool shift = rounding.x != 0.0f || rounding.y != 0.0f;
    for (int32_t i = 0; i < kCaretCorners; ++i)
    {
        vertices[i].color = colour;
        vertices[i].position = Vector3(corners[i].x + (shift ? rounding.x : 0.0f), corners[i].y + (shift ? rounding.y : 0.0f), 0.0f);
    }
    builder->AppendQuad(caretVertices);
    if (UiInputSource* source = InputSourceOf())
    {
        float screenHeight = static_cast<float>(Screen::get_height());
        Canvas* canvas = textView->GetCanvas();
        auto* displays = Display::AllDisplays();
        if (Object::IsAlive(canvas))
        {
            // Display 0 keeps the screen's height; a canvas on a further display uses that
            // display's own height if the list has it.
            const int32_t display = canvas->get_targetDisplay();
            if (display > 0 && displays != nullptr && display < displays->Length())
                screenHeight = static_cast<float>(displays->Data()[display]->GetRenderingHeight());
        }
        // The y is turned round to count from the top: with a height of 1080 and top at 300 it is
        // 780.
        VortanCallVirtual<&UiInputSource::set_compositionCursorPos>(source, Vector2(x, screenHeight - top));
    }
}

// Adds one rectangle for each line the selection touches. Both ends are made relative to the
// window and then ordered, so a selection dragged backwards draws the same.
void InputField::BuildSelectionQuads(VertexHelper* builder, Vector2 rounding)
{
    const int32_t a = std::max(0, anchorWithComposition() - windowStart);
    const int32_t b = std::max(0, focusWithComposition() - windowStart);
    int32_t s = std::min(a, b);
    const int32_t e = std::max(a, b);
    TextGenerator* gen = textView->GetTextGenerator();
    if (gen->get_lineCount() == 0)
        return;
    auto* characters = gen->get_characters();
    auto* lines = gen->get_lines();
    const int32_t lineCount = std::min(gen->get_lineCount(), lines->get_Count());
    const float pixelsPerUnit = textView->TextPixelsPerUnit();
    const Rect rect = textView->GetRectTransform()->get_rect();
    int32_t line = LineOfChar(s, gen);
    int32_t lineEnd = LineEndIndex(gen, line);
    UIVertex vertex = UIVertex::simpleVertex;
    vertex.uv0 = Vector2(0.0f, 0.0f);
    vertex.color = ToBytes(selectionColor);
    const int32_t count = std::min(gen->get_characterCount(), characters->get_Count());
    for (int32_t c = s; c < e && c < count; ++c)
    {
        // A rectangle is due only at the line's last character or the selection's. With line
        // starts 0, 5 and 9 and a selection from 3 to 7, the loop emits at 4 for characters 3 to 4
        // and at 6 for 5 to 6.
        if (c != e - 1 && c != lineEnd)
            continue;
        if (line >= lineCount)
            break; // no line holds the rest: the records ran out
        const UILineInfo info = At(lines, line);
        Vector2 p0(At(characters, s).cursorPos.x / pixelsPerUnit, info.topY / pixelsPerUnit);
        Vector2 p1((At(characters, c).cursorPos.x + At(characters, c).charWidth) / pixelsPerUnit,
                   p0.y - static_cast<float>(info.height) / pixelsPerUnit);
        // A right edge outside the view, on either side, is replaced by the view's right edge, so
        // the rectangle runs to the end of the line.
        if (p1.x > rect.GetXMax() || p1.x < rect.GetXMin())
            p1.x = rect.GetXMax();
        // Other lines may already be in the builder, so the triangle indices count from the first
        // corner of this rectangle.
        const int32_t first = builder->GetVertexCount();
        for (const Vector2 corner : {Vector2(p0.x, p1.y), Vector2(p1.x, p1.y), Vector2(p1.x, p0.y), Vector2(p0.x, p0.y)})
        {
            vertex.position = Vector3(corner.x + rounding.x, corner.y + rounding.y, 0.0f);
            builder->AppendVertex(vertex);
        }
        builder->AppendTriangle(first, first + 1, first + 2);
        builder->AppendTriangle(first + 2, first + 3, first);
        // The next rectangle starts after this character and on the next line; s, line and lineEnd
        // have to move together.
        s = c + 1;
        ++line;
        lineEnd = LineEndIndex(gen, line);
    }
}

// --- Drag selection ---------------------------------------------------------------------------------------
bool InputField::CanDrag(PointerEventRecord* record)
{
    // The drag handlers share this test. An open on-screen keyboard turns dragging off, and the
    // check of textView lets Dragged use it without one of its own.
    return IsLiveOf(this) && IsInteractiveOf(this) && record->buttonKind == PointerButton::Primary && Object::IsAlive(textView) &&
           keyboard == nullptr;
}

void InputField::DragStarted(PointerEventRecord* record)
{
    if (CanDrag(record))
        dragging = true;
}

// Clearing the flag also ends DragScrollRoutine, which tests it when it next wakes.
void InputField::DragEnded(PointerEventRecord* record)
{
    if (CanDrag(record))
        dragging = false;
}

void InputField::Dragged(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    RectTransform* view = textView->GetRectTransform();
    Vector2 local;
    const bool onPlane = RectTransformUtility::ScreenToLocalInRect(view, record->screenPoint, record->pressCamera(), local);
    const int32_t before = focusPos;
    // Only the focus follows the pointer; the anchor stays where it was, and the span between them
    // is the selection.
    focusPos = IndexAtPoint(local) + windowStart;
    ClampIndex(focusPos);
    if (focusPos != before)
        MarkCaretDirty(); // the same end draws the same selection
    // The point on the view's plane answers the screen test already: no second trip through the
    // transforms for each drag step.
    dragOutside = onPlane ? !view->get_rect().Contains(local)
                          : !RectTransformUtility::RectangleContainsScreenPoint(view, record->screenPoint, record->pressCamera());
    // Later drag events update dragOutside alone; the running routine notices, so a second one is
    // not started.
    if (dragOutside && dragRoutine == nullptr)
    {
        VortanCoroutine routine = DragScrollRoutine(record);
        dragRoutine = StartCoroutine_Auto(reinterpret_cast<System::Collections::IEnumerator*>(routine.Enumerator()));
    }
    record->Consume();
}

// Keeps extending the selection while the pointer rests outside the view, when no further drag
// event may come. The place and the rectangle are read again on each turn, so the direction can
// change on the way.
VortanCoroutine InputField::DragScrollRoutine(PointerEventRecord* record)
{
    while (dragging && dragOutside && Object::IsAlive(textView))
    {
        Vector2 local;
        RectTransformUtility::ScreenToLocalInRect(textView->GetRectTransform(), record->screenPoint, record->pressCamera(), local);
        const Rect rect = textView->GetRectTransform()->get_rect();
        if (get_multiLine())
        {
            if (local.y > rect.GetYMax())
                StepUp(true, true);
            else if (local.y < rect.GetYMin())
                StepDown(true, true);
        }
        else if (local.x < rect.GetXMin())
            StepLeft(true, false);
        else if (local.x > rect.GetXMax())
            StepRight(true, false);
        // Lays the window out around the moved focus, which is what makes the text scroll.
        RefreshLabel();
        // Waits in real time, so a changed time scale does not alter the speed; multi-line and
        // single-line fields have their own step times.
        co_yield VortanNew<WaitForRealtimeSeconds>(get_multiLine() ? kManyLinesDragStepSeconds : kOneLineDragStepSeconds);
    }
    dragRoutine = nullptr;
}

// --- Layout sizes -----------------------------------------------------------------------------------------
float InputField::get_desiredWidth()
{
    // Measures the stored text, so neither a mask nor a pending composition changes the size. The
    // result is divided by pixels per unit to give layout units.
    if (!Object::IsAlive(textView))
        return 0.0f;
    const TextGenerationSettings settings = textView->BuildGeneratorSettings(Vector2(0.0f, 0.0f));
    return textView->GetLayoutTextGenerator()->GetPreferredWidth(currentText, settings) / textView->TextPixelsPerUnit();
}

float InputField::get_desiredHeight()
{
    if (!Object::IsAlive(textView))
        return 0.0f;
    // The current width is passed in because the height depends on where the lines wrap; this
    // height is therefore right only once the width is settled.
    const TextGenerationSettings settings =
        textView->BuildGeneratorSettings(Vector2(textView->GetRectTransform()->get_rect().GetWidth(), 0.0f));
    return textView->GetLayoutTextGenerator()->GetPreferredHeight(currentText, settings) / textView->TextPixelsPerUnit();
}

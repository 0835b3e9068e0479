/*
 * Connects scripts to GUI text materials, fonts and the text generator. A generator's script
 * object owns a native record: Init creates it, Populate fills it, the getters read it and Dispose
 * deletes it. That record is the state shared by the generator calls, so Init must come before
 * Populate or any getter. Layout results leave either as plain numbers or as whole arrays copied
 * into a list the script supplies.
 */
#include "Runtime/Vortan/InternalCalls/TextBindings.h"

#include <cstring>

#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextGenerator.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingList.h"
#include "Runtime/Vortan/ScriptingNativeRecord.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
using TextRendering::Font;
using TextRendering::TextGeneratorData;

// Resource name looked up when a GUI text has no material of its own.
constexpr const char* kBuiltinFontMaterialName = "Font.mat";

// The conversion itself raises when there is no native object, so only the type is left to check
// here. Populate uses this for its font argument too, so a bad font raises just as a bad receiver
// does.
Font& FontReceiver(ScriptingObject* self)
{
    Object* object = ScriptingObjectToNativeOrRaise(self);
    if (!object->Is<Font>())
        RaiseNullExceptionObject(self);
    return *static_cast<Font*>(object);
}

// --- GUIText -----------------------------------------------------------------------------------------
// The material it draws with, else the built-in "Font.mat"; the text's own instance of it becomes its
// material.
ScriptingObject* GUIText_get_material_Impl(ScriptingObject* self)
{
    // The cast yields null both for a missing native object and for one that is not a GUI text, so
    // one test covers both.
    auto* text = DynamicObjectCast<TextRenderingPrivate::GUIText>(ScriptingObjectToNative(self));
    if (text == nullptr)
        RaiseNullExceptionObject(self);
    Material* material = text->GetMaterial();
    if (material == nullptr)
    {
        // Without a resource manager the material stays null and is passed on as null.
        if (const BuiltinResourceManager* resources = GetBuiltinResourceManager())
            material = resources->GetResource<Material>(kBuiltinFontMaterialName);
    }
    // Reading the property can change the text: when this returns a different material, it is
    // stored on the text, and the next read starts from that one. When it returns the same
    // material, the text is left alone.
    Material* instance = Material::GetInstantiatedMaterial(material, *text, false);
    if (instance != material)
        text->SetMaterial(instance);
    // Instance ID 0 stands for no material here.
    return ScriptingObjectForInstanceID(instance != nullptr ? instance->GetInstanceID() : 0);
}

// --- Font --------------------------------------------------------------------------------------------
ScriptingObject* Font_get_material_Impl(ScriptingObject* self)
{
    // Unlike the GUI text getter, this hands out the font's own material without making an
    // instance, so script changes to it affect whatever else uses that material.
    return ScriptingObjectForInstanceID(FontReceiver(self).GetMaterial().GetInstanceID());
}

bool Font_HasCharacter_Impl(ScriptingObject* self, char16_t c)
{
    // The argument is a single UTF-16 unit, so a character outside the basic plane, which needs
    // two units, cannot be asked for as a whole.
    return FontReceiver(self).HasCharacter(static_cast<uint32_t>(c), 0, 0);
}

bool Font_get_dynamic_Impl(ScriptingObject* self)
{
    return FontReceiver(self).IsDynamic();
}

int32_t Font_get_fontSize_Impl(ScriptingObject* self)
{
    return FontReceiver(self).GetFontSize();
}
// --- TextGenerator -----------------------------------------------------------------------------------
void TextGenerator_Init_Impl(ScriptingObject* self)
{
    if (self == nullptr)
        RaiseNullException("GetRef");
    // A second Init replaces the data rather than leaking it.
    if (TextGeneratorData* old = GetScriptingNativeRecord<TextGeneratorData>(self))
        TAVIX_DELETE(old, kScriptingNativeRecordLabel);
    SetScriptingNativeRecord(self, TAVIX_NEW(TextGeneratorData, kScriptingNativeRecordLabel));
}

void TextGenerator_Dispose_cpp_Impl(ScriptingObject* self)
{
    TextGeneratorData* data = GetScriptingNativeRecord<TextGeneratorData>(self);
    if (data == nullptr)
        return;
    // The slot is cleared before the record is deleted, so the object never points at freed
    // memory, and a second Dispose finds null and returns.
    SetScriptingNativeRecord<TextGeneratorData>(self, nullptr);
    TAVIX_DELETE(data, kScriptingNativeRecordLabel);
}

// Gathers the flat argument list into one settings object and runs the layout into the generator's
// record. The result tells whether the layout is valid; error is handed on by reference for
// details.
bool TextGenerator_Populate_Impl(ScriptingObject* self, ScriptingString* text, ScriptingObject* font, const ColorRGBAf& color,
                                 int32_t fontSize, float scaleFactor, float lineSpacing, int32_t style, bool richText, bool bestFit,
                                 int32_t minSize, int32_t maxSize, int32_t heightOverflowMode, int32_t widthOverflowMode,
                                 bool fitRectToText, int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                                 bool keepOverflowingLines, bool measureByGlyphQuads, uint32_t& error)
{
    // The record is resolved first, so a generator without one raises before the text or font is
    // looked at.
    TextGeneratorData& data = GetScriptingNativeRecordOrRaise<TextGeneratorData>(self);
    // This local string must outlive the layout call below, which receives a bare pointer into it.
    const core::string utf8 = ScriptingStringToUtf8(text);
    Font& native = FontReceiver(font);
    TextRendering::TextGeneratorSettings settings;
    // The script passes a float colour, while the layout settings take the 32-bit form.
    settings.color = ColorRGBA32::FromFloatColor(color);
    settings.fontSize = fontSize;
    settings.style = style;
    settings.richText = richText;
    settings.bestFit = bestFit;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.minSize = minSize;
    settings.maxSize = maxSize;
    settings.heightOverflowMode = heightOverflowMode;
    settings.widthOverflowMode = widthOverflowMode;
    settings.fitRectToText = fitRectToText;
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.keepOverflowingLines = keepOverflowingLines;
    settings.measureByGlyphQuads = measureByGlyphQuads;
    return TextRendering::PopulateTextGenerator(data, utf8.c_str(), &native, settings, error).valid;
}

// The rectangle starts at the origin and takes its size from the record. It is not reset when the
// last layout was invalid, unlike the two counts below.
void TextGenerator_INTERNAL_get_rectExtents_Impl(ScriptingObject* self, Rectf& rect)
{
    const TextGeneratorData& data = GetScriptingNativeRecordOrRaise<TextGeneratorData>(self);
    rect = Rectf(0.0f, 0.0f, data.rectWidth, data.rectHeight);
}

// Copies the records byte for byte into the list, reusing its array when it is long enough; the
// records are copied also after a failed populate.
template <class Record, dynamic_array<Record> TextGeneratorData::*Records>
void CopyRecordsToList(ScriptingObject* self, ScriptingObject* list, ScriptingClass* elementClass)
{
    // Checked before the generator's record, so a null list is reported first even if the
    // generator has no record either.
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    const dynamic_array<Record>& records = GetScriptingNativeRecordOrRaise<TextGeneratorData>(self).*Records;
    const uint32_t n = static_cast<uint32_t>(records.size());
    ScriptingListFields* fields = GetScriptingListFields(list);
    // Growth is to exactly n elements, and old contents need no copying because all n are
    // overwritten. With an array of 4 and 6 records, a new array of 6 is made; a later copy of 3
    // reuses it and sets the size to 3, leaving the last 3 elements stale beyond the size.
    if (fields->items == nullptr || ScriptingArrayLength(fields->items) < n)
    {
        // The element class matters only when a new array is needed; a list with enough room never
        // reaches this check.
        if (elementClass == nullptr)
            RaiseArgumentException("The results list's element class is not in the engine image");
        ScriptingArray* grown = ScriptingArrayNew(elementClass, sizeof(Record), n);
        // A failed allocation leaves the list's array, size and version as they were.
        if (grown == nullptr)
            return;
        fields->items = grown;
    }
    // The raw copy requires the native record and the script struct to have the same size and
    // field layout; change both together. Empty records skip it because their data pointer may be
    // null, which memcpy does not allow even for zero bytes.
    if (n > 0)
        std::memcpy(ScriptingArrayElementPtr(fields->items, 0, sizeof(Record)), records.data(), size_t(n) * sizeof(Record));
    fields->size = static_cast<int32_t>(n);
    // The raised version lets a script enumerator that is already running notice that the list
    // changed.
    ++fields->version;
}

void TextGenerator_GetVerticesInternal_Impl(ScriptingObject* self, ScriptingObject* list)
{
    CopyRecordsToList<TextRendering::UIVertex, &TextGeneratorData::vertices>(self, list, GetTextScriptingClasses().uIVertex);
}

void TextGenerator_GetCharactersInternal_Impl(ScriptingObject* self, ScriptingObject* list)
{
    CopyRecordsToList<TextRendering::UICharInfo, &TextGeneratorData::characters>(self, list, GetTextScriptingClasses().uICharInfo);
}

void TextGenerator_GetLinesInternal_Impl(ScriptingObject* self, ScriptingObject* list)
{
    CopyRecordsToList<TextRendering::UILineInfo, &TextGeneratorData::lines>(self, list, GetTextScriptingClasses().uILineInfo);
}

// Reports 0 after a failed layout even if the record still holds characters, so this count can be
// lower than the size of the list filled by the characters getter.
int32_t TextGenerator_get_characterCount_Impl(ScriptingObject* self)
{
    const TextGeneratorData& data = GetScriptingNativeRecordOrRaise<TextGeneratorData>(self);
    return data.valid ? static_cast<int32_t>(data.characters.size()) : 0;
}

// Follows the same rule as the character count: 0 unless the last layout was valid.
int32_t TextGenerator_get_lineCount_Impl(ScriptingObject* self)
{
    const TextGeneratorData& data = GetScriptingNativeRecordOrRaise<TextGeneratorData>(self);
    return data.valid ? static_cast<int32_t>(data.lines.size()) : 0;
}
} // namespace

// Ties each declared call to its implementation. Populate is the one entry whose implementation
// has a shorter name than its declaration.
void RegisterTextBindings()
{
    RegisterInternalCall<GUIText_get_material>(&GUIText_get_material_Impl);
    RegisterInternalCall<Font_get_material>(&Font_get_material_Impl);
    RegisterInternalCall<Font_HasCharacter>(&Font_HasCharacter_Impl);
    RegisterInternalCall<Font_get_dynamic>(&Font_get_dynamic_Impl);
    RegisterInternalCall<Font_get_fontSize>(&Font_get_fontSize_Impl);
    RegisterInternalCall<TextGenerator_Init>(&TextGenerator_Init_Impl);
    RegisterInternalCall<TextGenerator_Dispose_cpp>(&TextGenerator_Dispose_cpp_Impl);
    RegisterInternalCall<TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(&TextGenerator_Populate_Impl);
    RegisterInternalCall<TextGenerator_INTERNAL_get_rectExtents>(&TextGenerator_INTERNAL_get_rectExtents_Impl);
    RegisterInternalCall<TextGenerator_GetVerticesInternal>(&TextGenerator_GetVerticesInternal_Impl);
    RegisterInternalCall<TextGenerator_get_characterCount>(&TextGenerator_get_characterCount_Impl);
    RegisterInternalCall<TextGenerator_GetCharactersInternal>(&TextGenerator_GetCharactersInternal_Impl);
    RegisterInternalCall<TextGenerator_get_lineCount>(&TextGenerator_get_lineCount_Impl);
    RegisterInternalCall<TextGenerator_GetLinesInternal>(&TextGenerator_GetLinesInternal_Impl);
}

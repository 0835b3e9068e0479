#pragma once

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Objects/ScriptingTypes.h"

// The GUI text's material for scripts: its own instance of the material it draws with, kept as its
// material. A null receiver, or one whose text is gone, raises NullReferenceException.
VORTAN_DECLARE_INTERNAL_CALL(GUIText_get_material, "TavixEngine.GUIText::get_material()", ScriptingObject*(ScriptingObject* self))

// The font's calls ("TavixEngine.Font"). A null receiver, or one whose font is gone, raises
// NullReferenceException with an empty message.
VORTAN_DECLARE_INTERNAL_CALL(Font_get_material, "TavixEngine.Font::get_material()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Font_HasCharacter, "TavixEngine.Font::HasCharacter(System.Char)", bool(ScriptingObject* self, char16_t c))
VORTAN_DECLARE_INTERNAL_CALL(Font_get_dynamic, "TavixEngine.Font::get_dynamic()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Font_get_fontSize, "TavixEngine.Font::get_fontSize()", int32_t(ScriptingObject* self))

// The script text generator ("TavixEngine.TextGenerator"): its first field holds the native
// TextGeneratorData. A null receiver or one without data raises NullReferenceException "GetRef"; a null
// results list raises ArgumentException first.
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_Init, "TavixEngine.TextGenerator::Init()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_Dispose_cpp, "TavixEngine.TextGenerator::Dispose_cpp()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(
    TextGenerator_INTERNAL_CALL_Populate_Internal_cpp,
    "TavixEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp(TavixEngine.TextGenerator,System.String,TavixEngine.Font,"
    "TavixEngine.Color&,System.Int32,System.Single,System.Single,TavixEngine.FontStyle,System.Boolean,System.Boolean,System.Int32,"
    "System.Int32,System.Int32,System.Int32,System.Boolean,TavixEngine.TextAnchor,System.Single,System.Single,System.Single,"
    "System.Single,System.Boolean,System.Boolean,System.UInt32&)",
    bool(ScriptingObject* self, ScriptingString* text, ScriptingObject* font, const ColorRGBAf& color, int32_t fontSize,
         float scaleFactor, float lineSpacing, int32_t style, bool richText, bool bestFit, int32_t minSize, int32_t maxSize,
         int32_t heightOverflowMode, int32_t widthOverflowMode, bool fitRectToText, int32_t anchor, float extentsX, float extentsY,
         float pivotX, float pivotY, bool keepOverflowingLines, bool measureByGlyphQuads, uint32_t& error))
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_INTERNAL_get_rectExtents, "TavixEngine.TextGenerator::INTERNAL_get_rectExtents(TavixEngine.Rect&)",
                             void(ScriptingObject* self, Rectf& rect))
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_GetVerticesInternal, "TavixEngine.TextGenerator::GetVerticesInternal(System.Object)",
                             void(ScriptingObject* self, ScriptingObject* list))
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_get_characterCount, "TavixEngine.TextGenerator::get_characterCount()",
                             int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_GetCharactersInternal, "TavixEngine.TextGenerator::GetCharactersInternal(System.Object)",
                             void(ScriptingObject* self, ScriptingObject* list))
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_get_lineCount, "TavixEngine.TextGenerator::get_lineCount()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(TextGenerator_GetLinesInternal, "TavixEngine.TextGenerator::GetLinesInternal(System.Object)",
                             void(ScriptingObject* self, ScriptingObject* list))

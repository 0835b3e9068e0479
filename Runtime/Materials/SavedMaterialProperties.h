#pragma once

// The values a material was authored with ("m_SavedProperties"), kept whatever its shader declares:
// texture environments, floats and colours by property name. Colours stay in gamma space.
#include <map>

#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Objects/PPtr.h"

class Texture;
class ShaderPropertySheet;

struct TavixTexEnv
{
    static const char* GetTypeString() { return "TavixTexEnv"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    PPtr<Texture> m_Texture;
};

class TavixPropertySheet
{
public:
    static constexpr int kClassVersion = 2;
    static const char* GetTypeString() { return "TavixPropertySheet"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    using TexEnvMap = std::map<FastPropertyName, TavixTexEnv>;
    using FloatMap = std::map<FastPropertyName, float>;
    using ColorMap = std::map<FastPropertyName, ColorRGBAf>;

    // Writes every saved value whose name the sheet holds in the matching kind; never adds.
    void ApplyTo(ShaderPropertySheet& sheet) const;
    // Adds every value of the sheet the matching map lacks (companion vectors skipped); true when
    // anything was added.
    bool GatherFrom(const ShaderPropertySheet& sheet);
    // Adds every entry of source whose name the matching map lacks.
    void MergeFrom(const TavixPropertySheet& source);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};

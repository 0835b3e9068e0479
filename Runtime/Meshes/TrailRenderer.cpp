#include "Runtime/Meshes/TrailRenderer.h"

#include <cstdio>

#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

TAVIX_IMPLEMENT_OBJECT(TrailRenderer, 96)

namespace
{
constexpr int kDeprecatedColorCount = 5;

// Version-1 trails kept five colours evenly spread over the trail's length.
struct DeprecatedColors
{
    static const char* GetTypeString() { return "DeprecatedColors"; }
    void Transfer(ConvertingBinaryReader& transfer)
    {
        present = true;
        char name[16];
        for (int i = 0; i < kDeprecatedColorCount; ++i)
        {
            std::snprintf(name, sizeof(name), "m_Color[%d]", i);
            transfer.Transfer(colors[i], name);
        }
    }

    StoredColorRGBA colors[kDeprecatedColorCount];
    bool present = false;
};
} // namespace

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTypeTrail)
    , m_Parameters(TAVIX_NEW(LineParameters, label, label))
    , m_Points(TAVIX_NEW(TrailPoints, label, label))
{
}

TrailRenderer::~TrailRenderer()
{
    if (m_Parameters != nullptr)
        m_Parameters->Release();
    if (m_Points != nullptr)
        m_Points->Release();
}

// 1. Version 2; the Renderer's fields, then ours, the parameters made private before they are read.
// 2. A trail that does not auto-destruct forgets that it had points.
// 3. Data of version 1 carries the widths and colours in the trail itself: convert them.
void TrailRenderer::VirtualTransfer(ConvertingBinaryReader& transfer)
{
    transfer.SetVersion(kClassVersion);
    Super::VirtualTransfer(transfer);
    transfer.Transfer(m_Time, "m_Time");
    if (m_Parameters != nullptr)
    {
        m_Parameters = m_Parameters->Unshare();
        transfer.Transfer(*m_Parameters, "m_Parameters");
    }
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if (!m_Autodestruct)
        m_HadPoints = false;
    if (transfer.StoredVersionAtMost(1))
        UpgradeVersion1(transfer);
}

// widths (s, e): multiplier m = max(s, e) (s on ties) when above 1, else 1; width keys s/m at 0 and
// e/m at 1. Colours: key i at time i/4, colour and alpha from the stored bytes / 255.
void TrailRenderer::UpgradeVersion1(ConvertingBinaryReader& transfer)
{
    if (m_Parameters == nullptr)
        return;
    float start = 0.0f;
    float end = 0.0f;
    transfer.Transfer(start, "m_StartWidth");
    transfer.Transfer(end, "m_EndWidth");
    const float larger = end > start ? end : start;
    const float multiplier = larger > 1.0f ? larger : 1.0f;
    m_Parameters->widthMultiplier = multiplier;
    AnimationCurve& curve = m_Parameters->widthCurve;
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(0.0f, start / multiplier));
    curve.AddKey(Keyframe(1.0f, end / multiplier));

    DeprecatedColors colors;
    transfer.Transfer(colors, "m_Colors");
    if (!colors.present)
        return;
    GradientColorKey colorKeys[kDeprecatedColorCount];
    GradientAlphaKey alphaKeys[kDeprecatedColorCount];
    for (int i = 0; i < kDeprecatedColorCount; ++i)
    {
        const ColorRGBA32 stored = colors.colors[i].color;
        const float time = static_cast<float>(i) * 0.25f;
        const float alpha = stored.a / 255.0f;
        colorKeys[i] = GradientColorKey{ColorRGBAf(stored.r / 255.0f, stored.g / 255.0f, stored.b / 255.0f, alpha), time};
        alphaKeys[i] = GradientAlphaKey{alpha, time};
    }
    m_Parameters->colorGradient.SetColorKeys(colorKeys, kDeprecatedColorCount);
    m_Parameters->colorGradient.SetAlphaKeys(alphaKeys, kDeprecatedColorCount);
}

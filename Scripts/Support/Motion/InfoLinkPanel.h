#pragma once

#include "Scripts/EngineApi/ScriptComponents.h"

namespace Support
{
// A small laid-out panel: a title, then a column with the body text and a button that opens the link.
class InfoLinkPanel : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(InfoLinkPanel, TavixEngine::VortanBehaviour)

public:
    static constexpr const char* kTitleText = "Tavix";
    static constexpr const char* kBodyText = "A puzzle of turning slices.";
    static constexpr const char* kLinkText = "https://tavix.invalid/";

    void OnGUI();
};
} // namespace Support

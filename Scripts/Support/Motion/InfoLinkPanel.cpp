/*
 * Registers the panel with the script runtime and lays out its labels and link button again on
 * each OnGUI call.
 */
#include "Scripts/Support/Motion/InfoLinkPanel.h"

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GUILayoutUtility.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::InfoLinkPanel, Support::kImage, Support::kNamespace, "InfoLinkPanel",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(OnGUI, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void Support::InfoLinkPanel::OnGUI()
{
    using TavixEngine::GUIAutoLayout;
    GUIAutoLayout::Label(System::String::New(kTitleText), nullptr);
    GUIAutoLayout::BeginColumn(nullptr);
    GUIAutoLayout::Label(System::String::New(kBodyText), nullptr);
    // One string is both the button's caption and the address it opens, so the two cannot differ.
    System::String* link = System::String::New(kLinkText);
    if (GUIAutoLayout::Button(link, nullptr))
        TavixEngine::Application::OpenURL(link);
    GUIAutoLayout::EndColumn();
}

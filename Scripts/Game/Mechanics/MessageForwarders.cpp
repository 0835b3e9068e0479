/*
 * Turns a character contact or a hub step message into a named message for a target object. Both
 * components end in SendByName; the contact sender disarms itself at its first character contact,
 * while the forwarder subscribes to the hub at Start and sends at each call of Forward.
 */
#include "Scripts/Game/Mechanics/MessageForwarders.h"

#include "Scripts/Game/Mechanics/ContactTags.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"

using namespace Game;
using namespace TavixEngine;

VORTAN_CLASS_BEGIN(Game::ContactMessageSender, kImage, kNamespace, "ContactMessageSender", kVortanTypeAttrPublic)
    VORTAN_FIELD(message, kVortanFieldAttrPublic);
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_FIELD(armed, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(OnContact, Texts::kTriggerEnterMessage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::StepMessageForwarder, kImage, kNamespace, "StepMessageForwarder", kVortanTypeAttrPublic)
    VORTAN_FIELD(message, kVortanFieldAttrPublic);
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(RegisterStepObserver, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(Forward, Texts::kStepMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void Game::SendByName(GameObject* target, System::String* message)
{
    Checked(target)->SendMessage(Checked(message), nullptr, SendMessageOptions::RequireReceiver);
}

void ContactMessageSender::OnContact(Collider* other)
{
    if (!armed || !IsCharacterContact(other))
        return;
    // Cleared before the send, so a contact raised while the message is being handled already
    // finds the sender disarmed. Contacts by anything but the character return above and leave it
    // armed.
    armed = false;
    SendByName(target, message);
}

void StepMessageForwarder::RegisterStepObserver()
{
    // Subscribes with the same text under which Forward is registered in the class table; the two
    // must change together.
    MessageHub::GetInstance()->AddObserver(this, Texts::Managed(Texts::kStepMessage));
}

void StepMessageForwarder::Forward()
{
    SendByName(target, message);
}

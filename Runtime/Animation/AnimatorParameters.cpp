/*
 * Hashes parameter names and sets or reads parameters by id. The setters share ApplyToControllers,
 * which refreshes the controller list through CollectControllerPlayables and visits every entry,
 * while GetBool reads just the first controller. Failures come back as status codes, which
 * ReportParameterError can turn into warnings.
 */
#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

// The parameter operations reach every controller playable of the graph and combine their statuses.

int Animator::StringToHash(const char* text)
{
    if (text == nullptr)
        return 0;
    return int(Crc32End(Crc32Update(Crc32Begin(), reinterpret_cast<const uint8_t*>(text), std::strlen(text))));
}

template <class Operation>
int Animator::ApplyToControllers(Operation&& operation)
{
    if (!m_SourceHandle.IsValid())
        return kParameterNoSource;
    CollectControllerPlayables();
    // A valid source without controllers gives a setter 0, whereas GetBool answers
    // kParameterNoSource in the same case.
    if (m_ControllerPlayables.empty())
        return 0;
    int status = 0;
    // The loop goes on after a failure, so one controller's error status does not keep the others
    // from being set.
    for (AnimationPlayable* playable : m_ControllerPlayables)
        status |= operation(*static_cast<AnimatorControllerPlayable*>(playable));
    return status;
}

int Animator::SetBool(int id, bool value)
{
    return ApplyToControllers([&](AnimatorControllerPlayable& c) { return c.SetBool(uint32_t(id), value ? 1 : 0); });
}

int Animator::SetTrigger(int id)
{
    return ApplyToControllers([&](AnimatorControllerPlayable& c) { return c.SetTrigger(uint32_t(id)); });
}

int Animator::ResetTrigger(int id)
{
    return ApplyToControllers([&](AnimatorControllerPlayable& c) { return c.ResetTrigger(uint32_t(id)); });
}

int Animator::GetBool(int id, bool& value)
{
    // Cleared first, so the early returns leave the caller with false rather than an old value.
    value = false;
    if (!m_SourceHandle.IsValid())
        return kParameterNoSource;
    CollectControllerPlayables();
    if (m_ControllerPlayables.empty())
        return kParameterNoSource;
    uint8_t read = 0;
    const int status = static_cast<AnimatorControllerPlayable*>(m_ControllerPlayables[0])->GetBool(uint32_t(id), read);
    value = status == kParameterDone && read != 0;
    return status;
}

void Animator::ReportParameterError(int status, const char* name)
{
    const char* text = status == kParameterWrongType     ? "Parameter type '%s' does not match."
                       : status == kParameterNotFound    ? "Parameter '%s' does not exist."
                       : status == kParameterDrivenByCurve ? "Parameter '%s' is controlled by a curve."
                                                           : nullptr;
    // A status outside the three above has no text and is passed over in silence; a null name
    // prints as empty.
    if (text != nullptr)
        WarningString(Format(text, name != nullptr ? name : ""));
}

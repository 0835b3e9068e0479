#pragma once

#include <cstdint>

#include "Runtime/Objects/ListNode.h"

class Collider;

// A collider message the physics manager logs once at its next step: a list node, the text (a constant
// string), the collider, and whether it is a warning (1) or an error (0). A record is pending once at most.
struct ColliderWarning
{
    ListElement node;
    const char* message = "";
    Collider* context = nullptr;
    uint8_t isWarning = 0;

    ColliderWarning() = default;
    ColliderWarning(const ColliderWarning&) = delete;
    ColliderWarning& operator=(const ColliderWarning&) = delete;
    ~ColliderWarning() { node.RemoveFromList(); }

    bool IsPending() const { return node.IsInList(); }
    void Unlink() { node.RemoveFromList(); }
    // Writes the record and links it at the tail of the physics manager's list (first unlinking it);
    // nothing is filed without a physics manager.
    void File(const char* text, Collider* collider, bool warning);
};

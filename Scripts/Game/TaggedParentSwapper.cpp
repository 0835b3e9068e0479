/*
 * Registers the component and gives both sequences a body that ends as soon as it runs, so
 * starting either one moves nothing.
 */
#include "Scripts/Game/TaggedParentSwapper.h"

#include "Scripts/Game/GameImage.h"

using namespace Game;

VORTAN_CLASS_BEGIN(Game::TaggedParentSwapper, kImage, kNamespace, "TaggedParentSwapper", kVortanTypeAttrPublic)
    VORTAN_FIELD(walking, kVortanFieldAttrPublic);
    VORTAN_FIELD(waypoints, kVortanFieldAttrPublic);
    VORTAN_METHOD(StartSequenceA, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
    VORTAN_METHOD(StartSequenceB, kVortanMethodAttrPublic | kVortanMethodAttrVirtual);
VORTAN_CLASS_END()

VortanCoroutine TaggedParentSwapper::StartSequenceA()
{
    // The co_return is what makes this function a coroutine.
    co_return;
}

VortanCoroutine TaggedParentSwapper::StartSequenceB()
{
    co_return;
}

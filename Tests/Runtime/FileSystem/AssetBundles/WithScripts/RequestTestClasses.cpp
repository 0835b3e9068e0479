/*
 * Registers the three script classes of the test image with the script runtime;
 * LinkRequestTestClasses asks each for its class object, which the test environment does before
 * the script engine is set up.
 */
#include "Tests/Runtime/FileSystem/AssetBundles/WithScripts/RequestTestClasses.h"

using namespace RequestTests;

VORTAN_CLASS_BEGIN(Request, kImage, "RequestTests", "Request", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Ptr, kVortanFieldAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GameObjectApi, kImage, "RequestTests", "GameObjectApi", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Unrelated, kImage, "RequestTests", "Unrelated", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

void RequestTests::LinkRequestTestClasses()
{
    Request::StaticClass();
    GameObjectApi::StaticClass();
    Unrelated::StaticClass();
}

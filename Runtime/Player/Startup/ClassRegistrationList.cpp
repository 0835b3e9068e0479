/*
 * Expands the ClassID table twice, first to declare each class's registration function and then to
 * call it, so a new table row needs no edit here but does need its registration defined, or
 * linking fails.
 */
#include "Runtime/Player/Startup/ClassRegistrationList.h"

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/MessageArgumentTypes.h"

// Each row's registration is defined by TAVIX_IMPLEMENT_OBJECT beside its class.
#define TAVIX_DECLARE_CLASS_REGISTRATION(Name, ClassIDValue) extern "C" void TavixRegisterClass_##Name();
TAVIX_REGISTERED_CLASS_ID_LIST(TAVIX_DECLARE_CLASS_REGISTRATION)
#undef TAVIX_DECLARE_CLASS_REGISTRATION

void RegisterAllNativeClasses()
{
    RegisterMessageArgumentTypes();
#define TAVIX_CALL_CLASS_REGISTRATION(Name, ClassIDValue) TavixRegisterClass_##Name();
    TAVIX_REGISTERED_CLASS_ID_LIST(TAVIX_CALL_CLASS_REGISTRATION)
#undef TAVIX_CALL_CLASS_REGISTRATION
}

#include "Runtime/Services/TavixConnectSettings.h"

TAVIX_IMPLEMENT_OBJECT(TavixConnectSettings, 310)

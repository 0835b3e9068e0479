#include "Runtime/Services/TavixAnalyticsManager.h"

TAVIX_IMPLEMENT_OBJECT(TavixAnalyticsManager, 303)

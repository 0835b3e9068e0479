#include "Runtime/Services/CloudWebServicesManager.h"

TAVIX_IMPLEMENT_OBJECT(CloudWebServicesManager, 301)

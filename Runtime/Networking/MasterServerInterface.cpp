#include "Runtime/Networking/MasterServerInterface.h"

TAVIX_IMPLEMENT_OBJECT(MasterServerInterface, 155)

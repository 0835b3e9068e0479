#include "Runtime/Networking/NetworkManager.h"

TAVIX_IMPLEMENT_OBJECT(NetworkManager, 149)

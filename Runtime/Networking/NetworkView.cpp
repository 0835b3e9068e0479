#include "Runtime/Networking/NetworkView.h"

TAVIX_IMPLEMENT_OBJECT(NetworkView, 148)

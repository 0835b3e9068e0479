/*
 * Holds the selection in one process-wide variable that starts as none.
 */
#include "Platform/Shell/RenderingAPI.h"

namespace
{
int s_SelectedRenderingAPI = kRenderingAPINone;
}

int GetSelectedRenderingAPI()
{
    return s_SelectedRenderingAPI;
}

void SetSelectedRenderingAPI(int api)
{
    s_SelectedRenderingAPI = api;
}

/*
 * Builds the one shared set of callback lists on first use.
 */
#include "Runtime/GfxDevice/GfxDeviceCallbackLists.h"

GfxDeviceCallbackLists& GetGfxDeviceCallbackLists()
{
    static GfxDeviceCallbackLists s_Lists;
    return s_Lists;
}

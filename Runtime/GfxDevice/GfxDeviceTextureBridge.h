#pragma once

// Installs the bridge through which texture objects (Runtime/Textures) reach the current graphics
// device: texture ids, sampler state, uploads, names and native textures go to the device's TextureID
// operations, and the sampler caps and supported formats come from GraphicsCaps. InitializeGfxDevice
// installs it, DestroyGfxDevice removes it. Main thread.
void InstallGfxDeviceTextureBridge();
void UninstallGfxDeviceTextureBridge();

#pragma once

class AssetBundle;

// Undoes a loaded bundle: unregisters it, destroys the objects loaded from its files (when
// unloadAllLoadedObjects) and closes the files, destroys the bundle object, unmounts and releases
// its archive and gives its data location back (a cache entry leaves the in-use set; a memory
// folder is deleted). Main thread. A bundle whose archive is gone logs an error and stays.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);

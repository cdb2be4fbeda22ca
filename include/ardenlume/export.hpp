#pragma once
// Marks the kit's public API. The library is built with every other symbol
// hidden, so only what carries ARDENLUME_EXPORT is visible to a host.

#if defined(_WIN32)
#if defined(ARDENLUME_BUILDING_LIBRARY)
#define ARDENLUME_EXPORT __declspec(dllexport)
#else
#define ARDENLUME_EXPORT __declspec(dllimport)
#endif
#else
#define ARDENLUME_EXPORT __attribute__((visibility("default")))
#endif

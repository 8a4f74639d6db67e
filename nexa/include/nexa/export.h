#pragma once
/* How nexa's plain functions are exported from the runtime and imported by its users. */

#if defined(_WIN32)
#if defined(NEXA_BUILDING)
#define NEXA_API __declspec(dllexport)
#else
#define NEXA_API __declspec(dllimport)
#endif
#else
#define NEXA_API __attribute__((visibility("default")))
#endif

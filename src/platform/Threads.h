#pragma once
// Whether this build may start threads of its own. The browser build has none (no pthreads:
// the page's main thread runs everything, and a std::thread there aborts), so the services that
// use a thread on the desktop do their work between frames instead.
namespace sky {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kOwnThreads = false;
#else
inline constexpr bool kOwnThreads = true;
#endif

}  // namespace sky

#pragma once
// The main thread: engine objects, components and widgets are touched only
// there. It is fixed by the first Engine::Frame (and forgotten by
// Engine::Reset); before that every thread counts as the main thread.
//
// Debug builds (without NDEBUG) check it in the mutators of the engine, scene
// objects, components and widgets: a call from another thread is refused with
// an InvalidOperationException naming the call, instead of racing the frame.
// Release builds skip the check.
namespace platform::engine {

bool IsMainThread();

#ifdef NDEBUG
inline void AssertMainThread(const char*) {}
#else
void AssertMainThread(const char* what);
#endif

}  // namespace platform::engine

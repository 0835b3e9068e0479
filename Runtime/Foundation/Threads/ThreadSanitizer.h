#pragma once

// ThreadSanitizer annotations for synchronisation the tool cannot follow on its own (a narrower
// atomic load of a wider atomic cell). They compile to nothing in other builds.
#if defined(__SANITIZE_THREAD__)
#define TAVIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVIX_THREAD_SANITIZER 1
#endif
#endif

#if defined(TAVIX_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
// The caller has acquired what the last release on the atomic cell at address published.
#define TAVIX_TSAN_ACQUIRE(address) __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(address)))
#else
#define TAVIX_TSAN_ACQUIRE(address) static_cast<void>(0)
#endif

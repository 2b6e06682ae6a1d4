// Lock annotations that clang's -Wthread-safety checks (the clang presets
// turn it on); other compilers see nothing. The names follow clang's
// documentation of the analysis: GUARDED_BY on a field names the lock that
// guards it, REQUIRES on a function the lock its caller must hold.
#pragma once

#if defined(__clang__)
#define TAVRELIN_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TAVRELIN_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TAVRELIN_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TAVRELIN_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TAVRELIN_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TAVRELIN_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) TAVRELIN_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TAVRELIN_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TAVRELIN_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TAVRELIN_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS TAVRELIN_THREAD_ANNOTATION(no_thread_safety_analysis)

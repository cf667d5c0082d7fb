/*
 * Adjusts process-wide malloc options under glibc and compiles to an empty function where those
 * macros are absent.
 */
#include "universe/json/json_memory.hpp"

#include <malloc.h>

namespace vantorel {

void tune_memory_for_json() {
#if defined(__GLIBC__) && defined(M_MXFAST)
    mallopt(M_MXFAST, 0);
#endif
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace vantorel

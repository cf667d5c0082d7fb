/*
 * Turns off malloc's fast bins under glibc; elsewhere does nothing.
 */
#include "universe/json_memory.hpp"

#include <malloc.h>

namespace vantorel {

void tune_memory_for_json()
{
#if defined(__GLIBC__) && defined(M_MXFAST)
    mallopt(M_MXFAST, 0);
#endif
}

} // namespace vantorel

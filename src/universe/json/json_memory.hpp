#pragma once
// Memory behaviour for large JSON values. A system of 40,000 objects is a million small blocks,
// and glibc's handling of them costs more than reading, writing or copying the values: it keeps
// freed small blocks aside ("fast bins") and later merges them all in one sweep through memory.
// With that store turned off, blocks are merged as they are freed: loading such a file then takes
// about a third less time, and its render payload a tenth less.
// The texts of such documents are megabytes. glibc maps each block that large afresh from the
// system and returns it when freed, so every payload paid again for thousands of new pages;
// kept in the heap (up to 32 MB a block, 64 MB of free heap before any is returned), the
// payload of 10,000 objects is written in 17 ms instead of 25.

namespace vantorel {

// Called once at the start of a program, before its first large document.
void tune_memory_for_json();

} // namespace vantorel

#pragma once
// Memory behaviour for large JSON values. A system of 40,000 objects is a million small blocks,
// and glibc's handling of them costs more than reading, writing or copying the values: it keeps
// freed small blocks aside ("fast bins") and later merges them all in one sweep through memory.
// With that store turned off, blocks are merged as they are freed: loading such a file then takes
// less time, and so does its render payload. The texts of such documents are megabytes; glibc
// would map each such block afresh from the system and return it when freed, so large blocks are
// kept in the heap instead.

namespace vantorel {

// Called once at the start of a program, before its first large document.
void tune_memory_for_json();

} // namespace vantorel

#pragma once

namespace ombrecalc {

// Sets the heap up for one run in one process: it grows in large steps and
// keeps what it frees, and where the system allows it, what the run allocates
// beyond its first quarter megabyte lies on large pages (one fault for 2 MB
// instead of one per 4 KB page: in a short call on fresh pages the faults were
// a quarter of its time; small runs stay on small pages, which cost less than
// clearing a large one). Call it once, before the run allocates anything
// large; afterwards the heap works as usual. True if large pages were asked
// for; a system without them, or another allocator, leaves the heap as it was.
bool prepare_process_heap();

}  // namespace ombrecalc

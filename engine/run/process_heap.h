#pragma once

namespace ombrecalc {

// Sets the heap up for one run in one process: it grows in large steps and
// keeps what it frees, and where the system allows it, what the run allocates
// beyond its first quarter megabyte lies on large pages (one fault for 2 MB
// instead of one per 4 KB page: in a short call on fresh pages the faults were
// a quarter of its time; small runs stay on small pages, which cost less than
// clearing a large one). Call it once, before the run allocates anything
// large. The allocator settings it makes (the larger top pad and trim
// threshold) are not undone: they stay for the rest of the process, with or
// without large pages. True if large pages were asked for; a system without
// them, another allocator (a sanitizer's), or the environment variable
// OMBRECALC_LARGE_PAGES set to 0 leave the heap on small pages.
bool prepare_process_heap();

// The environment variable whose value 0 keeps the heap on small pages.
inline constexpr const char* large_pages_variable = "OMBRECALC_LARGE_PAGES";

}  // namespace ombrecalc

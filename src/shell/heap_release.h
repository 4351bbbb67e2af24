// Freed heap pages go back to the system.
//
// While the windows paint, GTK's cairo renderer and WebKit's backing store allocate and free
// many buffers; glibc keeps what was freed inside the heap, and with software rendering the
// shell also has it keep window-sized blocks and up to 32 MiB of free top (mallopt, so that
// frames do not pay page faults again). After start-up and after each burst of painting the
// host thus kept 15 to 20 MiB of free heap resident. Once painting pauses the shell hands the
// free pages back (malloc_trim) if more than a few MiB sit free. Plain C++ (no GTK).
#pragma once

#include <cstddef>

namespace qel::shell {

// Free heap below which nothing is done: a trim costs a walk over the heap.
inline constexpr std::size_t kHeapReleaseThreshold = std::size_t{4} << 20;

// Without WebKit's acceleration every frame of a web view comes as a window-sized image, and this
// process allocates about three more of that size to draw it, then frees them. With glibc's
// defaults the freed top of the heap goes back to the kernel each frame, and each frame pays its
// page faults again: about half this process's time while a page scrolls. Blocks up to 32 MiB
// stay in the heap, and up to 32 MiB free at its top is kept for the next frame.
void keep_frame_buffers_in_heap();

// Bytes the allocator holds free (all arenas).
std::size_t free_heap_bytes();

// Returns the free heap pages to the system when at least `threshold` bytes are free; whether
// it tried.
bool release_free_heap(std::size_t threshold = kHeapReleaseThreshold);

}  // namespace qel::shell

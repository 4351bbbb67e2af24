/*
 * Sets glibc's malloc thresholds, adds up the memory it holds free, and trims the heap only once
 * that total reaches the threshold.
 */
#include "shell/heap_release.h"

#include <malloc.h>

namespace qel::shell {

void keep_frame_buffers_in_heap() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

std::size_t free_heap_bytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.fordblks + info.fsmblks;
}

bool release_free_heap(std::size_t threshold) {
  if (free_heap_bytes() < threshold) return false;
  malloc_trim(0);
  return true;
}

}  // namespace qel::shell

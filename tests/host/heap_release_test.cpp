// Free heap pages go back to the system once enough sit free, and only then.
#include "shell/heap_release.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace qel::shell {
namespace {

long resident_kib() {
  long pages_total = 0, pages_resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  const int read = std::fscanf(f, "%ld %ld", &pages_total, &pages_resident);
  std::fclose(f);
  return read == 2 ? pages_resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

TEST(HeapRelease, ReturnsFreedHeapPagesOnlyAboveTheThreshold) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator replaces glibc's heap";
#endif
  // 16 MiB in blocks small enough to come from the heap, then a block that stays, so that the
  // freed ones are inside the heap rather than at its top (which glibc returns by itself).
  constexpr std::size_t kBlock = 64 * 1024, kBlocks = 256;
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < kBlocks; ++i) {
    blocks.push_back(std::malloc(kBlock));
    std::memset(blocks.back(), 1, kBlock);
  }
  void* keeper = std::malloc(kBlock);
  std::memset(keeper, 1, kBlock);
  for (void* b : blocks) std::free(b);
  ASSERT_GE(free_heap_bytes(), kBlock * kBlocks);

  const long before = resident_kib();
  EXPECT_FALSE(release_free_heap(free_heap_bytes() + 1));  // below its threshold: nothing done
  EXPECT_GT(resident_kib(), before - 1024);
  EXPECT_TRUE(release_free_heap(kHeapReleaseThreshold));
  EXPECT_LT(resident_kib(), before - 12 * 1024);  // most of the 16 MiB went back
  EXPECT_FALSE(release_free_heap(std::size_t{1} << 40));
  std::free(keeper);
}

}  // namespace
}  // namespace qel::shell

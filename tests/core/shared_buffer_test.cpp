#include "core/shared_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/race_until.h"

namespace {

TEST(SharedBuffer, CountsOwnersAndFreesOnTheLastRelease) {
  auto* p = static_cast<uint8_t*>(qn::AllocSharedBuffer(16));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(qn::SharedBufferUseCount(p), 1);
  std::memset(p, 0xAB, 16);
  qn::AddRefSharedBuffer(p);
  EXPECT_EQ(qn::SharedBufferUseCount(p), 2);
  qn::ReleaseSharedBuffer(p);
  // The first of two releases leaves the bytes intact.
  EXPECT_EQ(qn::SharedBufferUseCount(p), 1);
  EXPECT_EQ(p[15], 0xAB);
  qn::ReleaseSharedBuffer(p);  // frees: AddressSanitizer reports a leak otherwise
  qn::ReleaseSharedBuffer(nullptr);
}

TEST(SharedBuffer, ZeroOrNegativeCountIsFreedByTheNextRelease) {
  for (int32_t count : {0, -5}) {
    void* p = qn::AllocSharedBuffer(4);
    ASSERT_NE(p, nullptr);
    *reinterpret_cast<int32_t*>(static_cast<char*>(p) - 4) = count;
    qn::ReleaseSharedBuffer(p);  // must free, not decrement
  }
}

// Image blocks are shared with the blitter's workers, which take and drop
// their references while the owner does the same: no count may be lost.
// Every thread goes on until each has seen others finish rounds in the midst
// of its own a number of times: on a single core a thread's rounds could
// otherwise all run within its time slice, and no two would ever meet.
TEST(SharedBuffer, CountsStayExactWhenThreadsShareABlock) {
  void* p = qn::AllocSharedBuffer(64);
  ASSERT_NE(p, nullptr);
  constexpr int kThreads = 4, kRounds = 20000;
  constexpr int64_t kMeetings = 20;
  std::atomic<int> ready{0};
  std::atomic<int64_t> rounds{0};  // finished by all threads
  std::atomic<int64_t> met[kThreads] = {}, done[kThreads] = {};
  const auto all_met = [&] {
    for (const std::atomic<int64_t>& m : met)
      if (m < kMeetings) return false;
    return true;
  };
  const auto give_up = std::chrono::steady_clock::now() + qvrtest::kRaceTimeLimit;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      while ((done[t] < kRounds || !all_met()) && std::chrono::steady_clock::now() < give_up) {
        const int64_t before = rounds.load();
        qn::AddRefSharedBuffer(p);
        qn::AddRefSharedBuffer(p);
        qn::ReleaseSharedBuffer(p);
        qn::ReleaseSharedBuffer(p);
        if (rounds.fetch_add(1) != before) ++met[t];
        ++done[t];
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(qn::SharedBufferUseCount(p), 1);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_GE(met[t], kMeetings) << "thread " << t << " met others in " << met[t] << " of its " << done[t] << " rounds";
  qn::ReleaseSharedBuffer(p);
}

TEST(SharedBuffer, RefusesSizesThatWouldWrapTheCountWord) {
  EXPECT_EQ(qn::AllocSharedBuffer(0xFFFFFFFCu), nullptr);
  EXPECT_EQ(qn::AllocSharedBuffer(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(qn::AllocSharedBuffer(qn::kSharedBufferMaxSize + 1), nullptr);
  void* zero = qn::AllocSharedBuffer(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(qn::SharedBufferUseCount(zero), 1);
  qn::ReleaseSharedBuffer(zero);
}

TEST(SharedBufferRef, AllocateOverABorrowedBlockLeavesItAlone) {
  auto* owned = static_cast<uint8_t*>(qn::AllocSharedBuffer(8));
  qnSharedBufferRef holder;
  holder.Borrow(owned, 8);
  ASSERT_NE(holder.Allocate(32), nullptr);
  EXPECT_EQ(holder.not_owned, 0u);
  EXPECT_EQ(holder.size, 32u);
  EXPECT_EQ(holder.capacity, 32u);
  EXPECT_EQ(qn::SharedBufferUseCount(owned), 1);  // not released by the holder
  holder.Release();
  qn::ReleaseSharedBuffer(owned);
}

TEST(SharedBufferRef, ReleaseKeepsTheBorrowFlagAndResetClearsIt) {
  uint8_t outside[4] = {};
  qnSharedBufferRef holder;
  holder.Borrow(outside, 4);
  holder.Release();
  EXPECT_EQ(holder.not_owned, 1u);
  EXPECT_EQ(holder.data, nullptr);
  holder.Reset();
  EXPECT_EQ(holder.not_owned, 0u);
}

TEST(SharedBufferRef, FailedAllocationLeavesSizesZero) {
  qnSharedBufferRef holder;
  qn::SetSharedBufferAllocFailure(true);
  EXPECT_EQ(holder.Allocate(100), nullptr);
  qn::SetSharedBufferAllocFailure(false);
  EXPECT_EQ(holder.size, 0u);
  EXPECT_EQ(holder.capacity, 0u);
  ASSERT_NE(holder.Allocate(0), nullptr);
  EXPECT_EQ(holder.size, 0u);
  qnSharedBufferRef* made = qnSharedBufferRef::New();
  ASSERT_NE(made->Allocate(10), nullptr);
  qnSharedBufferRef::Delete(made);
  holder.Release();
}

}  // namespace

// bench/step_counts.h - the benchmark's count of search steps, compiled in
// only by -DKESTA_COUNT_STEPS (the counting build of bench/bench.sh, never
// timed): at exit it writes to standard error the steps searched and the
// sentence counts. Without that macro the hook is empty and compiles to
// nothing.
#ifndef BENCH_STEP_COUNTS_H_
#define BENCH_STEP_COUNTS_H_

#include <cstdint>

#ifdef KESTA_COUNT_STEPS
#include <cstdio>

#include "run/run_state.h"

struct bench_step_counts {
  long long searched = 0;
  ~bench_step_counts() {
    std::fprintf(stderr, "bench: searched %lld\nbench: sentences %d %d\n",
                 searched, n1, n2);
  }
};
inline bench_step_counts bench_steps;

inline void count_bench_steps_searched(std::int64_t steps) {
  bench_steps.searched += steps;
}
#else
inline void count_bench_steps_searched(std::int64_t) {}
#endif

#endif  // BENCH_STEP_COUNTS_H_

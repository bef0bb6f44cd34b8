// bench/step_counts.h - the benchmark's count of search steps, compiled in
// only by -DKESTA_COUNT_STEPS (the counting build of bench/bench.sh, never
// timed): at exit it writes to standard error the steps counted for the
// interrupt poll, the steps actually searched and the sentence counts.
// Without that macro the hooks are empty and compile to nothing.
#ifndef BENCH_STEP_COUNTS_H_
#define BENCH_STEP_COUNTS_H_

#include <cstdint>

#ifdef KESTA_COUNT_STEPS
#include <cstdio>

#include "run/run_state.h"

struct bench_step_counts {
  long long searched = 0, left_out = 0;
  ~bench_step_counts() {
    std::fprintf(stderr, "bench: steps %lld %lld\nbench: sentences %d %d\n",
                 searched + left_out, searched, n1, n2);
  }
};
inline bench_step_counts bench_steps;

inline void count_bench_steps_searched(std::int64_t steps) {
  bench_steps.searched += steps;
}
inline void count_bench_steps_left_out(std::int64_t steps) {
  bench_steps.left_out += steps;
}
#else
inline void count_bench_steps_searched(std::int64_t) {}
inline void count_bench_steps_left_out(std::int64_t) {}
#endif

#endif  // BENCH_STEP_COUNTS_H_

// Frame pacing against absolute deadlines, on a simulated clock.
#include "engine/runtime/FramePacer.h"

#include <gtest/gtest.h>

using engine::FramePacer;

namespace {

// A loop whose frames take WORK seconds and whose sleeps wake OVERSHOOT late: the time N frames
// take at RATE frames a second.
double RunFrames(FramePacer& pacer, int n, int rate, double work, double overshoot, double now = 0.0) {
  for (int i = 0; i < n; ++i) {
    now += work;
    double until = pacer.Next(now, rate);
    if (until > now) now = until + overshoot;
  }
  return now;
}

TEST(FramePacer, LateWakeUpsAreMadeUpSoTheRateHolds) {
  struct Case {
    double work, overshoot;
  } cases[] = {{0.002, 0.0}, {0.002, 0.0004}, {0.010, 0.0015}, {0.0, 0.003}};
  for (const Case& c : cases) {
    FramePacer pacer;
    double t = RunFrames(pacer, 600, 60, c.work, c.overshoot);
    // 600 frames at 60 a second take 10 s from the end of the first frame's work; only the last
    // sleep's lateness is left over (a loop that lost each one would be 600 overshoots late).
    EXPECT_NEAR(t - c.work, 10.0 + c.overshoot, 1e-6) << c.work << " " << c.overshoot;
  }
}

TEST(FramePacer, AStallRestartsTheScheduleInsteadOfABurst) {
  FramePacer pacer;
  double t = RunFrames(pacer, 10, 60, 0.001, 0.0);
  t += 0.5;  // one long frame
  double until = pacer.Next(t, 60);
  EXPECT_LE(until, t) << "the late frame is followed at once";
  // From there on the frames are a period apart again, not run back to back to catch up.
  EXPECT_NEAR(pacer.Next(t + 0.001, 60), t + 1.0 / 60, 1e-9);
}

TEST(FramePacer, NoRateMeansNoWaitAndANewScheduleAfter) {
  FramePacer pacer;
  RunFrames(pacer, 5, 60, 0.001, 0.0);
  EXPECT_EQ(pacer.Next(3.0, 0), 3.0);
  EXPECT_NEAR(pacer.Next(3.001, 30), 3.001 + 1.0 / 30, 1e-9);
}

}  // namespace

// Paces a loop to a frame rate against absolute deadlines: a sleep that wakes late shortens the
// next wait, so the rate holds on average instead of losing each overshoot.
#pragma once

namespace engine {

class FramePacer {
 public:
  /// When the frame that ended at NOW should be followed by the next one at RATE frames a
  /// second: the time to wait until (NOW or earlier means at once). RATE <= 0: no pacing, and
  /// the schedule starts again from the next paced frame.
  double Next(double now, int rate) {
    if (rate <= 0) {
      paced_ = false;
      return now;
    }
    double period = 1.0 / rate;
    if (!paced_ || rate != rate_) {
      paced_ = true;
      rate_ = rate;
      deadline_ = now;
    }
    deadline_ += period;
    // More than a frame behind (a stall, a long frame): start again from now instead of running
    // a burst of frames back to back to catch up.
    if (deadline_ < now - period) deadline_ = now;
    return deadline_;
  }

 private:
  bool paced_ = false;
  int rate_ = 0;
  double deadline_ = 0.0;
};

}  // namespace engine

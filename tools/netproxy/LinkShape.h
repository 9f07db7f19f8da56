// What a bad network does to one direction of a TCP stream, as a seeded schedule: each chunk of
// bytes written at a time is delivered later by a delay with jitter, after the chunks before it
// (a stream keeps its order), no faster than a bandwidth, and held back by stalls now and then
// (what a lost packet does to TCP on a mobile link). The proxy and the tests share it, so a run
// can be repeated from its seed.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>

namespace netproxy {

struct LinkShape {
  double delay = 0;          // seconds, one way
  double jitter = 0;         // seconds either side of the delay, uniform
  double bytesPerSecond = 0; // 0: no limit
  double stallChance = 0;    // chance of a stall starting in each stallEvery
  double stallEvery = 0.02;  // seconds
  double stallMin = 0.2, stallMax = 0.4;  // seconds a stall lasts
};

/// When each chunk of one direction arrives.
class LinkSchedule {
 public:
  LinkSchedule(const LinkShape& shape, uint32_t seed) : shape_(shape), rng_(seed) {}

  /// The time (seconds, the clock of SENT) at which SIZE bytes written at SENT arrive.
  double Deliver(double sent, size_t size) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double start = std::max(sent, busyUntil_);
    if (shape_.bytesPerSecond > 0) start += static_cast<double>(size) / shape_.bytesPerSecond;
    busyUntil_ = start;
    double at = std::max(last_, start + std::max(0.0, shape_.delay + shape_.jitter * u(rng_)));
    if (shape_.stallChance > 0) {
      // Stalls are drawn for every interval of the link's time up to the arrival; one that holds
      // the arrival moves it to its end (and the draws go on from there).
      if (checkAt_ < 0) checkAt_ = sent;
      std::uniform_real_distribution<double> p(0.0, 1.0), len(shape_.stallMin, shape_.stallMax);
      while (checkAt_ <= at) {
        if (p(rng_) < shape_.stallChance) {
          if (checkAt_ > stallEnd_) stallStart_ = checkAt_;  // a new stall, not one made longer
          stallEnd_ = std::max(stallEnd_, checkAt_ + len(rng_));
        }
        checkAt_ += shape_.stallEvery;
        if (at < stallEnd_) at = stallEnd_;
      }
    }
    last_ = at;
    return at;
  }

  /// The start and the end of the latest stall drawn so far (seconds; 0 before any).
  double StallStart() const { return stallStart_; }
  double StallEnd() const { return stallEnd_; }

 private:
  LinkShape shape_;
  std::mt19937 rng_;
  double busyUntil_ = 0, last_ = 0, checkAt_ = -1, stallStart_ = 0, stallEnd_ = 0;
};

}  // namespace netproxy

#include "game/menus/GUIRank.h"

#include <fmt/format.h>

TopPlayer::TopPlayer(int gid_, std::string n_, int pos_, int exp_, int f_, int d_, int a_, int h_, int level_)
    : gid(gid_),
      n(std::move(n_)),
      pos(pos_),
      exp(exp_),
      f(f_),
      d(d_),
      a(a_),
      h(h_),
      level(level_),
      sPos(std::to_string(pos_ + 1)),
      sKD(d_ == 0 ? std::string("0") : fmt::format("{:.2f}", static_cast<float>(f_) / static_cast<float>(d_))),
      sF(std::to_string(f_)),
      sD(std::to_string(d_)),
      sA(std::to_string(a_)),
      sH(std::to_string(h_)),
      sEXP(std::to_string(exp_)),
      sLV("Lv." + std::to_string(level_)) {}

void GUIRank::ResetStatics() {
  cs = nullptr;
  show = false;
  tp = {};
  position = kNotRated;
  progress = 0.0f;
  sProgress = "0%";
  sRatingPos.clear();
}

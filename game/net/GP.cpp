#include "game/net/GP.h"

void GP::SetToken(const std::string& token) {
  if (token.size() > kPartLength) {
    p0 = token.substr(0, kPartLength);
    p1 = token.substr(kPartLength);
  } else {
    p0 = token;
    p1.clear();
  }
}

void GP::ResetStatics() {
  cs = nullptr;
  p0.clear();
  p1.clear();
}

// The interstitial-advert hook: logs the advert's events and hides the menus while one is open.
#pragma once
#include "engine/scene/Component.h"

class AM : public engine::Component {
 public:
  static inline AM* cs = nullptr;

  void Awake() override { cs = this; }

  static void ShowInterstitial();
  static void HandleOnInterstitialLoaded();
  static void OnInterstisialsOpen();
  static void OnInterstisialsClosed();

  static void ResetStatics() { cs = nullptr; }
};

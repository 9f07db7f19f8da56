// The signed-in account, from the sign-in (the master link's connect) until the link is lost or
// the game quits: the one object that owns the account's state. The master link's handlers write
// into it; the screens read it and ask the master server to act (buy, equip).
#pragma once
#include <string>

#include "game/state/Lifetime.h"

class Account : public Lifetime<Account> {
 public:
  /// The balance, as figures and as the top bar shows them.
  struct Wallet {
    int coin = 0, crystal = 0;
    std::string sCoin = "0", sCrystal = "0";
  };
  Wallet wallet;

  /// The current account's wallet; an empty one outside the account's lifetime.
  static const Wallet& CurrentWallet() {
    static const Wallet kEmpty;
    const Account* account = Current();
    return account ? account->wallet : kEmpty;
  }

  void SetMoney(int crystal, int coin) {
    wallet = {coin, crystal, std::to_string(coin), std::to_string(crystal)};
  }
};

// A scripted player of the end-to-end tests: an account signed in over the master protocol by the
// devserver's script client, optionally seated in a match of one of its game servers.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/devserver/ScriptClient.h"

namespace e2e {

struct Scripted {
  devserver::script::Client master, game;
  int32_t gid = 0;
  std::string key, name, invKey, upKey;
  int32_t coins = 0;
  int slot = -1;
  gamemsg::RecvSpawn spawn;

  void SignIn(int port, const std::string& token) {
    ASSERT_TRUE(master.Connect(port));
    master.Send(mastermsg::SendAuthGoogle2{token, ""});
    auto g = master.WaitFor<mastermsg::RecvAuthGoogle>(5);
    ASSERT_TRUE(g);
    master.Send(mastermsg::SendAuth{g->uid, g->ukey, 100, 0});
    ASSERT_NO_FATAL_FAILURE(Authenticated());
  }

  // A hosting page's order: an empty token, then at once the account id and key the page got
  // from the content host, with no answer to wait for in between; over a WebSocket as a browser's
  // client has it, or over TCP.
  void SignInAsHost(int port, const std::string& id, const std::string& accountKey, bool webSocket) {
    ASSERT_TRUE(webSocket ? master.ConnectWebSocket(port) : master.Connect(port));
    master.Send(mastermsg::SendAuthGoogle2{"", ""});
    master.Send(mastermsg::SendAuth{id, accountKey, 100, 0});
    ASSERT_NO_FATAL_FAILURE(Authenticated());
  }

  // The answers to an accepted send_auth: the account, its money, inventory and upgrades.
  void Authenticated() {
    auto a = master.WaitFor<mastermsg::RecvAuth>(5);
    ASSERT_TRUE(a);
    gid = a->gid;
    key = a->key;
    name = a->name;
    auto money = master.WaitFor<mastermsg::RecvMoney>(5);
    ASSERT_TRUE(money);
    coins = money->coin;
    auto inv = master.WaitFor<mastermsg::RecvInv>(5);
    ASSERT_TRUE(inv);
    invKey = inv->key;
    auto up = master.WaitFor<mastermsg::RecvUpgrades>(5);
    ASSERT_TRUE(up);
    upKey = up->key;
  }

  void Join(int port, int cls, bool webSocket = false) {
    ASSERT_TRUE(webSocket ? game.ConnectWebSocket(port) : game.Connect(port));
    game.Send(devserver::script::GameAuth(gid, key, name, invKey, upKey));
    auto a = game.WaitFor<gamemsg::RecvAuth>(5);
    ASSERT_TRUE(a);
    slot = a->localID;
    game.Send(gamemsg::SendChangeClass{cls});
    for (int i = 0; i < 20; ++i) {
      auto sp = game.WaitFor<gamemsg::RecvSpawn>(5);
      ASSERT_TRUE(sp);
      if (sp->id == slot) {
        spawn = *sp;
        return;
      }
    }
    FAIL() << "no spawn of slot " << slot;
  }
};

}  // namespace e2e

// The menus played by clicks: the real client, headless at 1280 x 720, against the real devserver
// on free loopback ports, driven by an input script of pointer moves, clicks, keys and typed text
// that waits for the log where a screen waits for the server. Money given by rcon buys a weapon
// and an upgrade step in the shop, the name screen gets each of the four verdicts, the server list
// connects to a game server, and quick match goes through the queue and the lobby's countdown
// into the match. Assertions read the client's net.trace lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/economy/EconomyData.h"
#include "tests/e2e/ClientRun.h"
#include "tools/devserver/ScriptClient.h"

using namespace devserver;
namespace mm = mastermsg;
namespace fs = std::filesystem;
using e2e::LinesWith;

namespace {

// The numbers of a "name=[a,b,...]" list in LINE.
std::vector<int> ListOf(const std::string& line, const std::string& name) {
  std::vector<int> out;
  size_t a = line.find(name + "=[");
  if (a == std::string::npos) return out;
  a += name.size() + 2;
  std::istringstream in(line.substr(a, line.find(']', a) - a));
  for (std::string v; std::getline(in, v, ',');) out.push_back(std::stoi(v));
  return out;
}

int Field(const std::string& line, const std::string& name) {
  size_t a = line.find(" " + name + "=");
  return a == std::string::npos ? -1 : std::stoi(line.substr(a + name.size() + 2));
}

// An input script written step by step: each event comes DT seconds after the one before, and a
// wait restarts the clock (the script's times count from the end of the last wait).
class Script {
 public:
  Script& At(double dt, const std::string& event) {
    t_ += dt;
    text_ += fmt(t_) + " " + event + "\n";
    return *this;
  }
  // Waits begin with the event before them, so that a line logged right after it is not missed.
  Script& WaitLog(const std::string& part) {
    At(0.0, "wait log " + part);
    t_ = 0;
    return *this;
  }
  Script& WaitFrames(int n) {
    At(0.0, "wait frames " + std::to_string(n));
    t_ = 0;
    return *this;
  }
  // A click at (X, Y): move, press, release, each in a frame of its own.
  Script& Click(int x, int y) {
    return At(0.15, "mouse at " + std::to_string(x) + " " + std::to_string(y)).At(0.1, "mouse down left").At(0.1, "mouse up left");
  }
  // A tap of finger 1 at (X, Y): down and up in frames of their own.
  Script& Tap(int x, int y) {
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    return At(0.15, "touch down 1 " + at).At(0.1, "touch up 1");
  }
  Script& Key(const std::string& k) { return At(0.08, "key down " + k).At(0.08, "key up " + k); }
  Script& Type(const std::string& text) { return At(0.1, "text " + text); }
  // The name screen: open the editor, rub the old name out, type NAME, confirm with Enter and
  // wait for the server's verdict.
  Script& Rename(const std::string& name) {
    Click(640, 420);
    for (int i = 0; i < 12; ++i) Key("Backspace");
    // The wait starts with the key that sends, so that a quick answer is not missed.
    return Type(name).At(0.08, "key down Return").WaitLog("MasterClient < recv_name").At(0.05, "key up Return");
  }
  const std::string& text() const { return text_; }

 private:
  static std::string fmt(double t) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", t);
    return b;
  }
  double t_ = 0;
  std::string text_;
};

struct MenusPlay : e2e::DevserverTest {
  void StartServer(std::vector<std::string> args) {
    args.insert(args.end(), {"--data", (dir / "data").string(), "--seconds", "120"});
    ASSERT_TRUE(server.Start(std::string(VOLTRANE_BIN_DIR) + "/voltrane-devserver", args));
  }
  std::string Log() const { return client.Log(); }
  bool WaitFor(const std::string& part, double seconds) const { return client.WaitFor(part, seconds); }

  // The client at 1280 x 720 in English, played by the input script SCRIPT.
  void StartClient(const std::string& token, const std::string& script, std::vector<std::string> extra) {
    // Each run starts with an empty log: a second run of a test must not see the first's lines.
    fs::remove(client.log());
    std::ofstream(dir / "input.txt") << script;
    std::vector<std::string> args = {"--size", "1280x720", "--input", (dir / "input.txt").string(), "--set", "lang=en"};
    args.insert(args.end(), extra.begin(), extra.end());
    client.Start(server, token, 60, args);
  }
  void StopClient() { client.Stop(); }
  // Every STEP in LOG, in order.
  static void ExpectInOrder(const std::string& log, const std::vector<std::string>& steps) {
    size_t at = 0;
    for (const std::string& step : steps) {
      size_t next = log.find(step, at);
      ASSERT_NE(next, std::string::npos) << "missing or out of order: " << step << "\n" << log;
      at = next;
    }
  }
};

}  // namespace

TEST_F(MenusPlay, ShopNameAndServerListByClicks) {
  // The player signs in second, as account 2, which may use rcon.
  StartServer({"--admin", "2", "--game-servers", "1", "--maps", "map2", "--bots", "0"});
  ASSERT_FALSE(HasFatalFailure());
  // Another account holds the name the player will ask for third.
  {
    script::Client other;
    ASSERT_TRUE(other.Connect(server.master));
    other.Send(mm::SendAuthGoogle2{"e2e-menus-other-0123456789", ""});
    auto g = other.WaitFor<mm::RecvAuthGoogle>(5);
    ASSERT_TRUE(g);
    other.Send(mm::SendAuth{g->uid, g->ukey, 100, 0});
    ASSERT_TRUE(other.WaitFor<mm::RecvAuth>(5));
    other.Send(mm::SendName{"Taken Name"});
    auto n = other.WaitFor<mm::RecvName>(5);
    ASSERT_TRUE(n);
    ASSERT_EQ(n->error, 0);
  }
  Script s;
  s.WaitLog("rcon: money +50000").WaitFrames(5);
  // The shop: point at the M4A1 row of the weapon list, press its view button, buy it with coins.
  s.At(0.1, "mouse at 910 489").WaitFrames(10).Click(735, 445);
  s.Click(1080, 655).Click(640, 295).Click(814, 523).WaitLog("MasterClient < recv_inv");
  // Its first ammunition step, with coins.
  s.WaitFrames(5).Click(132, 422).Click(1080, 655).Click(640, 295).Click(814, 523);
  s.WaitLog("MasterClient < recv_upgrades");
  // Back home, then the name screen from the top bar's name box, and the four verdicts.
  s.Key("Escape").Click(1023, 33);
  s.Rename("ab").Rename("ADMIN").Rename("Taken Name").Rename("E2E Tester");
  // The server list from the find-game button; the first row; connect.
  s.Key("Escape").Click(640, 142).WaitLog("MasterClient < recv_list").Click(400, 179).Click(935, 670);
  StartClient("e2e-menus-shop-0123456789", s.text(), {"--exec", "rcon money 50000"});
  ASSERT_TRUE(WaitFor("Client < recv_auth localID=", 50)) << Log() << server.Log();
  StopClient();
  const std::string log = Log();
  const std::string port = std::to_string(server.games[0]);
  ExpectInOrder(log, {"MasterClient < recv_rcon text=\"rcon: money +50000\"", "MasterClient > send_buy c=0 iid=9 m=0",
                      "MasterClient < recv_money ", "MasterClient < recv_inv ", "MasterClient > send_buy c=109 iid=0 m=0",
                      "MasterClient < recv_upgrades ", "MasterClient > send_name newname=\"ab\"",
                      "MasterClient < recv_name name=\"PLAYER", "MasterClient > send_name newname=\"ADMIN\"",
                      "MasterClient > send_name newname=\"Taken Name\"", "MasterClient > send_name newname=\"E2E Tester\"",
                      "MasterClient < recv_name name=\"E2E Tester\" error=0", "MasterClient > send_list",
                      "CONNECTING " + port, "Client > send_auth igid=", "client connected to server ok"});
  ASSERT_FALSE(HasFatalFailure());
  // The balance fell by the weapon's price and then by the step's.
  auto money = LinesWith(log, "MasterClient < recv_money ");
  ASSERT_GE(money.size(), 4u);
  int given = Field(money[1], "coin");
  EXPECT_EQ(Field(money[2], "coin"), given - 10000) << "the M4A1 costs 10000 coins";
  EXPECT_EQ(Field(money[3], "coin"), given - 10000 - 3000) << "its first ammunition step costs 3000";
  // The verdicts in the order asked: wrong length, not allowed, taken, accepted.
  auto names = LinesWith(log, "MasterClient < recv_name ");
  ASSERT_EQ(names.size(), 4u);
  const int verdicts[] = {1, 2, 3, 0};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Field(names[i], "error"), verdicts[i]) << names[i];
  // The match is joined with the new name, the weapon owned and the step bought.
  auto auth = LinesWith(log, "Client > send_auth igid=");
  ASSERT_EQ(auth.size(), 1u);
  EXPECT_NE(auth[0].find("playername=\"E2E Tester\""), std::string::npos) << auth[0];
  auto weapons = ListOf(auth[0], "weapons");
  ASSERT_GT(weapons.size(), 9u);
  EXPECT_EQ(weapons[9], 1);
  auto upgrades = ListOf(auth[0], "upgrades");
  ASSERT_GT(upgrades.size(), 27u);
  EXPECT_EQ(upgrades[27], 1) << "the M4A1's ammunition level";
  EXPECT_TRUE(server.WaitForLog("name change: verdict 3"));
}

TEST_F(MenusPlay, QuickMatchThroughTheQueueAndTheLobbyCountdownIntoTheMatch) {
  StartServer({"--queue-wait", "1", "--maps", "map2"});
  ASSERT_FALSE(HasFatalFailure());
  Script s;
  s.WaitLog("MasterClient < recv_stats").WaitFrames(5);
  s.Click(640, 142).WaitLog("MasterClient < recv_list");
  s.Click(1085, 178).Click(485, 400).WaitLog("MasterClient < recv_play");
  // game.port points nowhere: the match's address can only come from the play message.
  StartClient("e2e-menus-queue-0123456789", s.text(), {"--set", "lobby.seconds=2", "--set", "game.port=1"});
  ASSERT_TRUE(WaitFor("CLoader - broadcast LoadMap", 40)) << Log() << server.Log();
  StopClient();
  const std::string log = Log();
  const std::string port = std::to_string(server.games[0]);
  ExpectInOrder(log, {"MasterClient > send_list", "MasterClient > send_play status=1 qid=0",
                      "MasterClient < recv_mmstatus qid=0 count=1", "MasterClient < recv_play ip=127.0.0.1 port=" + port,
                      "MasterClient < recv_lobbyplayer rows=[", "Client > send_auth igid=", "client connected to server ok",
                      "Client < recv_auth localID=", "mapname=\"map2\"", "CLoader - broadcast LoadMap"});
  EXPECT_EQ(LinesWith(log, "client connected to server ok").size(), 1u) << "the countdown connects once";
}

// A whole match from the menus, once with the keyboard and the mouse and once by touch alone:
// quick match into a lobby of bots, the class cards once the map is set up (key 1, or a tap on
// the first card), the HUD with the spawn, short rounds to the game end, the results screen and
// its exit back to the main menu.
TEST_F(MenusPlay, AWholeMatchFromTheClassCardsToTheResultsAndBackByEitherInput) {
  struct Case {
    const char* name;
    bool touch;
  };
  for (const Case& c : {Case{"keyboard and mouse", false}, Case{"touch", true}}) {
    SCOPED_TRACE(c.name);
    StartServer({"--queue-wait", "1", "--maps", "map2", "--prep-seconds", "1", "--round-seconds", "1",
                 "--break-seconds", "1"});
    ASSERT_FALSE(HasFatalFailure());
    Script s;
    auto press = [&](int x, int y) -> Script& { return c.touch ? s.Tap(x, y) : s.Click(x, y); };
    s.WaitLog("MasterClient < recv_stats").WaitFrames(5);
    press(640, 142).WaitLog("MasterClient < recv_list");
    press(1085, 178);
    press(485, 400).WaitLog("Map - map2 set up");
    if (c.touch)
      s.Tap(406, 362);  // the first class card
    else
      s.Key("1");
    // The spawn answers the pick at once; the scoreboard is held a moment later.
    if (!c.touch) s.At(1.0, "key down Tab").At(0.6, "key up Tab");
    s.WaitLog("HUD - the match is over: results").WaitFrames(10);
    press(829, 584);  // exit to the menu
    StartClient(std::string("e2e-menus-whole-") + (c.touch ? "touch" : "keys") + "-0123456789", s.text(),
                {"--set", "lobby.seconds=2", "--set", "game.port=1"});
    ASSERT_TRUE(WaitFor("GUIResult - exit to menu", 55)) << Log() << server.Log();
    StopClient();
    const std::string log = Log();
    ExpectInOrder(log, {"MasterClient < recv_play ip=127.0.0.1", "Client < recv_auth localID=", "Map - map2 set up",
                        "Client > send_changeclass i=0", "changeclass 0", "Client < recv_spawn", "HUD - shown",
                        "Client < recv_startround ", "Client < recv_score ", "Client < recv_gameend ",
                        "HUD - the match is over: results", "HUD - hidden", "GUIResult - exit to menu"});
    server.Stop();
  }
}

// A match played by touch alone: the chat key opens a line, the text comes from the on-screen
// keyboard and putting the keyboard away sends it; a line closed with the chat key sends nothing.
// The menu key opens the touch pause menu, whose leave-battle entry leaves the match for the home
// screen, where find game works again.
TEST_F(MenusPlay, TouchChatThroughTheOnScreenKeyboardAndLeavingTheBattleFromThePauseMenu) {
  StartServer({"--queue-wait", "1", "--maps", "map2", "--prep-seconds", "1"});
  ASSERT_FALSE(HasFatalFailure());
  Script s;
  s.WaitLog("MasterClient < recv_stats").WaitFrames(5);
  s.Tap(640, 142).WaitLog("MasterClient < recv_list");
  s.Tap(1085, 178);
  s.Tap(485, 400).WaitLog("Map - map2 set up");
  s.Tap(406, 362).WaitLog("HUD - shown").WaitFrames(10);
  // The chat key (top left, right of the menu key), then the keyboard's text, then it goes away.
  s.Tap(130, 40).Type("hello from a phone").At(0.3, "keyboard hide").WaitLog("Client < recv_chat ").WaitFrames(5);
  s.Tap(130, 40).Type("never sent").Tap(130, 40).WaitFrames(10);
  // The menu key acts as the finger goes down.
  s.At(0.15, "touch down 1 40 40").WaitLog("HUD - escape menu open").At(0.1, "touch up 1").WaitFrames(5);
  s.Tap(640, 480).WaitLog("HUD - hidden").WaitFrames(10);
  s.Tap(640, 142).WaitLog("MasterClient < recv_list");
  StartClient("e2e-menus-touchmenu-0123456789", s.text(), {"--set", "lobby.seconds=2", "--set", "game.port=1"});
  const bool done = WaitFor("GUITop - leave battle", 50) && WaitFor("MasterClient < recv_list", 10);
  // The second server list comes after the leaving.
  auto lists = [&] { return LinesWith(Log(), "MasterClient < recv_list").size(); };
  for (int i = 0; i < 250 && lists() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  StopClient();
  const std::string log = Log();
  ASSERT_TRUE(done) << log << server.Log();
  ExpectInOrder(log, {"HUD - shown", "Client > send_chat teamchat=0 msg=\"hello from a phone\"",
                      "Client < recv_chat ", "HUD - escape menu open", "GUITop - leave battle", "HUD - hidden",
                      "MasterClient < recv_list"});
  EXPECT_EQ(LinesWith(log, "Client > send_chat ").size(), 1u) << "the line closed with the chat key sent nothing";
  EXPECT_EQ(log.find("never sent"), std::string::npos);
  EXPECT_EQ(lists(), 2u) << "the home screen's find game answers after the battle was left";
  EXPECT_EQ(log.find("HUD - the match is over"), std::string::npos) << "left, not finished";
}

// Upgrade steps bought by clicks reach the next spawn: the AK47's first ammunition step and then
// its first magazine step, the match joined from the server list, the assault class picked on
// its card, and the rifle in hand at the spawn holds the upgraded magazine and reserve.
TEST_F(MenusPlay, UpgradeStepsBoughtInTheShopShowAtTheNextSpawn) {
  StartServer({"--admin", "1", "--game-servers", "1", "--maps", "map2", "--prep-seconds", "1"});
  ASSERT_FALSE(HasFatalFailure());
  Script s;
  s.WaitLog("rcon: money +50000").WaitFrames(5);
  // The AK47's row of the weapon list, its view button, then each track: pick it, buy, coins, confirm.
  s.At(0.1, "mouse at 910 340").WaitFrames(10).Click(735, 295);
  for (int track : {0, 1})
    s.WaitFrames(5).Click(132 + 80 * track, 422).Click(1080, 655).Click(640, 295).Click(814, 523).WaitLog(
        "MasterClient < recv_upgrades");
  // Home, the server list, its first row, connect; the first class card once the map is set up.
  s.Key("Escape").Click(640, 142).WaitLog("MasterClient < recv_list").Click(400, 179).Click(935, 670);
  s.WaitLog("Map - map2 set up").Key("1");
  StartClient("e2e-menus-upgrade-0123456789", s.text(), {"--exec", "rcon money 50000", "--set", "world.trace=1"});
  ASSERT_TRUE(WaitFor("Shooter ~ spawn weapon 0 ", 50)) << Log() << server.Log();
  StopClient();
  const std::string log = Log();
  const UpgradeSteps& ak = kUpgradeSteps[0];
  ASSERT_EQ(ak.id, 0);
  const std::string spawned = "Shooter ~ spawn weapon 0 clip " + std::to_string(ak.clip[0]) + "/" + std::to_string(ak.clip[0]) +
                              " reserve " + std::to_string(ak.ammo[0]);
  ExpectInOrder(log, {"MasterClient > send_buy c=100 iid=0 m=0", "MasterClient < recv_upgrades ",
                      "MasterClient > send_buy c=100 iid=1 m=0", "MasterClient < recv_upgrades ", "Client > send_auth igid=",
                      "Client > send_changeclass i=0", "Client < recv_spawn id=", spawned});
  ASSERT_FALSE(HasFatalFailure());
  auto auth = LinesWith(log, "Client > send_auth igid=");
  ASSERT_EQ(auth.size(), 1u);
  auto upgrades = ListOf(auth[0], "upgrades");
  ASSERT_GT(upgrades.size(), 2u);
  EXPECT_EQ(upgrades[0], 1) << "the AK47's ammunition level";
  EXPECT_EQ(upgrades[1], 1) << "the AK47's magazine level";
  // Without the steps the rifle comes with its catalogue figures, which differ.
  EXPECT_EQ(log.find("Shooter ~ spawn weapon 0 clip 30/30 reserve 90"), std::string::npos);
}

// Every text field takes typing whenever it has the focus, in any order in one run: the console
// on the home screen, the match's chat line, the name screen, and the console again, which keeps
// the "/" of a file path (the script it starts logs its end).
TEST_F(MenusPlay, TheConsoleTheMatchChatAndTheNameFieldEachTakeTypingInTurn) {
  StartServer({"--queue-wait", "1", "--maps", "map2", "--prep-seconds", "1"});
  ASSERT_FALSE(HasFatalFailure());
  const fs::path next = dir / "typed" / "next.txt";
  fs::create_directories(next.parent_path());
  std::ofstream(next) << "0 wait frames 1\n";
  Script s;
  s.WaitLog("MasterClient < recv_stats").WaitFrames(5);
  s.Key("F10").Type("vsync 0").At(0.08, "key down Return").WaitLog("set vsync = 0").At(0.05, "key up Return");
  s.Key("F10").WaitFrames(5);
  // Quick match, the first class card, then a chat line opened and sent with Return.
  s.Click(640, 142).WaitLog("MasterClient < recv_list");
  s.Click(1085, 178);
  s.Click(485, 400).WaitLog("Map - map2 set up");
  s.Key("1").WaitLog("HUD - shown").WaitFrames(10);
  s.Key("Return").Type("typed in the match").At(0.08, "key down Return").WaitLog("Client > send_chat ");
  s.At(0.05, "key up Return").WaitFrames(5);
  // Home from the escape menu's top bar, the name screen from its name box.
  s.Key("Escape").WaitLog("HUD - escape menu open").Click(33, 33).WaitLog("HUD - hidden").WaitFrames(10);
  s.Click(1023, 33).Rename("Typist").WaitFrames(5);
  s.Key("F10").Type("input " + next.string()).At(0.08, "key down Return").At(0.05, "key up Return");
  StartClient("e2e-menus-typing-0123456789", s.text(), {"--set", "lobby.seconds=2", "--set", "game.port=1"});
  const bool done = WaitFor("Input - script " + next.string() + " done", 55);
  StopClient();
  const std::string log = Log();
  ASSERT_TRUE(done) << log << server.Log();
  ExpectInOrder(log, {"set vsync = 0", "HUD - shown", "Client > send_chat teamchat=0 msg=\"typed in the match\"",
                      "HUD - hidden", "MasterClient > send_name newname=\"Typist\"",
                      "MasterClient < recv_name name=\"Typist\" error=0", "\ninput " + next.string() + "\n",
                      "Input - script " + next.string() + " done"});
}

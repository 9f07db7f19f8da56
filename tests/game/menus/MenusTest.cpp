// The menu screens in the real start scene: navigation, the home screen's buttons, the name
// screen's filter and verdicts, the shop's price and currency rules, the queue, lobby and rating
// rules, the developer map picker and the console commands that drive the menus.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/core/Console.h"
#include "game/core/Main.h"
#include "game/economy/GUIChar.h"
#include "game/economy/GUIInv.h"
#include "game/economy/GUIInv2.h"
#include "game/economy/GUIWeapon.h"
#include "game/hud/GUIResult.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDScore.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/CharScreen.h"
#include "game/menus/GUIDev.h"
#include "game/menus/GUILobby.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUIName.h"
#include "game/menus/GUIPlay.h"
#include "game/menus/GUIRank.h"
#include "game/menus/GUIServer.h"
#include "game/menus/GUIStats.h"
#include "game/menus/GUITop.h"
#include "game/menus/Screens.h"
#include "game/menus/WeaponScreen.h"
#include "game/net/Client.h"
#include "game/player/Controll.h"
#include "game/player/ControllTouch.h"
#include "game/player/GUIOptions.h"
#include "tests/game/menus/MenusFixture.h"

using engine::InputInject;
using engine::KeyCode;

namespace {

// Runs the tests in the booted start scene. The master server is a closed port there, so no reply
// arrives by itself: tests set the static state of the screens directly or call the handlers that
// a reply would reach.
struct Menus : MenusFixture {
  // Stands in for a successful sign-in by setting the flag by hand. The two frames let the home
  // screen be laid out and drawn before a test clicks on it.
  void SignIn() {
    GUIMain::auth = true;
    Screens::Show(Screen::Main);
    Frames(2);
  }
  // Counts shown flags and does not trust Current(), which could name one screen while another was
  // still showing. Going through the values from 1 up, a correct switch gives 1.
  static int ShownCount() {
    int n = 0;
    for (int i = 1; i < kScreenCount; ++i) n += Screens::IsShown(static_cast<Screen>(i));
    return n;
  }
};

}  // namespace

TEST_F(Menus, TheHomeScreenOpensOnceContentIsLoadedAndEachScreenHidesTheOthers) {
  EXPECT_EQ(Screens::Current(), Screen::Main);
  const Screen all[] = {Screen::Main,  Screen::Name,  Screen::Weapon, Screen::Char, Screen::Server, Screen::Play,
                        Screen::Lobby, Screen::Rank,  Screen::Stats,  Screen::Dev,  Screen::Options, Screen::Result};
  // The screens are opened one after another without closing the last, so a count of 1 at each
  // step shows that opening one hid the one before.
  for (Screen s : all) {
    SCOPED_TRACE(std::string(Screens::Name(s)));
    Screens::Show(s);
    Frames(1);
    EXPECT_TRUE(Screens::IsShown(s));
    EXPECT_EQ(ShownCount(), 1);
    EXPECT_EQ(Screens::Current(), s);
  }
  Screens::Show(Screen::None);
  EXPECT_EQ(ShownCount(), 0);
  EXPECT_TRUE(Screens::Available(Screen::Options));
}

TEST_F(Menus, EscapeGoesOneScreenBackAndAsksToQuitAtHome) {
  SignIn();
  struct Case {
    Screen from, to;
  };
  // Play steps back to the server list and not home, and the lobby ignores Escape. The Options row
  // holds without a match; over a match the same key leads elsewhere, as later tests show.
  const Case cases[] = {{Screen::Name, Screen::Main},   {Screen::Weapon, Screen::Main}, {Screen::Char, Screen::Main},
                        {Screen::Server, Screen::Main}, {Screen::Play, Screen::Server}, {Screen::Rank, Screen::Main},
                        {Screen::Stats, Screen::Main},  {Screen::Dev, Screen::Main},    {Screen::Result, Screen::Main},
                        {Screen::Options, Screen::Main},
                        {Screen::Lobby, Screen::Lobby}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Screens::Name(c.from)));
    Screens::Show(c.from);
    Frames(1);
    Key(KeyCode::Escape);
    EXPECT_EQ(Screens::Current(), c.to);
  }
  Screens::Show(Screen::Main);
  Frames(1);
  Key(KeyCode::Escape);
  EXPECT_TRUE(GUIMain::askquit) << "the question is shown";
  EXPECT_FALSE(engine::Application::quitRequested);
  Key(KeyCode::Escape);
  EXPECT_FALSE(GUIMain::askquit) << "a second Escape takes the question back";
  // The second press took the question away, so a third brings it back for the click on "yes".
  Key(KeyCode::Escape);
  // The dialog's corner is 220 left of and 90 above the middle of the screen. At 720 pixels high s
  // is 1, which puts the press at (540, 399).
  float s = U(1);
  Click(640 - 220 * s + 30 * s + 90 * s, 360 - 90 * s + 104 * s + 25 * s);  // "yes"
  EXPECT_TRUE(engine::Application::quitRequested);
  // The request is static; left set, it would still stand when the next test begins.
  engine::Application::quitRequested = false;
}

TEST_F(Menus, HomeScreenButtonsOpenTheirScreensAndTheClassNameSelectsTheClass) {
  SignIn();
  // The three smaller buttons and the find-game button, at their places at 720 pixels high.
  struct Case {
    float x, y;
    Screen opens;
  };
  // The x values are a button's left edge plus 75, so the presses land inside and not on a border:
  // the first one is at 449.
  const Case cases[] = {{640 - 266 + 75, 143, Screen::Char},
                        {640 + 116 + 75, 143, Screen::Stats},
                        {640 + 282 + 75, 143, Screen::Rank},
                        {640, 142, Screen::Server}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Screens::Name(c.opens)));
    Screens::Show(Screen::Main);
    Frames(1);
    Click(c.x, c.y);
    EXPECT_EQ(Screens::Current(), c.opens);
  }
  Screens::Show(Screen::Main);
  Frames(1);
  // Starts the weapon list scrolled down, so that the zero checked after the click is the work of
  // choosing a class.
  GUIInv2::scroll = {0, 90};
  // The class rows begin at 260 and are 60 apart, so index 2 is pressed at 260 + 120 + 24 = 404.
  Click(150, 260 + 60 * 2 + 24);  // the word "HEAVY", not its icon
  EXPECT_EQ(GUIInv2::currclass, 2);
  EXPECT_EQ(GUIInv2::scroll.y, 0.0f) << "the weapon list starts at the top again";
  Click(640 - 80 + 40, 400);  // the special slot's cell
  EXPECT_EQ(GUIInv2::currslot, 2);
  Click(640 - 200 + 56, 500);  // the melee cell
  EXPECT_EQ(GUIInv2::currslot, 3);
}

TEST_F(Menus, FindGameButtonScalesWithTheScreen) {
  // At 1080 pixels high the button is 300 x 96 with its top at 165: a press just inside its
  // corners opens the server list, one just outside does nothing.
  engine::Screen::width = 1920;
  // The scene has already booted at 1280 x 720, so the test also needs the layout to follow the
  // current screen size and not the one at boot.
  engine::Screen::height = 1080;
  SignIn();
  struct Case {
    float x, y;
    bool opens;
  };
  // Centred on 960, the button covers x from 810 to 1110 and y from 165 to 261. The presses lie
  // one or two pixels to either side of those edges, which catches an error in scaling the size or
  // the position by 1.5.
  const Case cases[] = {{810 + 1, 165 + 1, true},  {1110 - 1, 261 - 1, true}, {810 + 150, 165 - 2, false},
                        {1110 + 1, 200, false},     {960, 261 + 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Screens::Show(Screen::Main);
    Frames(1);
    Click(c.x, c.y);
    EXPECT_EQ(Screens::Current() == Screen::Server, c.opens);
  }
}

TEST(NameFilter, AcceptsDigitsLatinBasicCyrillicBlankDotAndUnderscoreOnly) {
  struct Case {
    char32_t c;
    bool ok;
  };
  // The Cyrillic letters accepted run from U+0410 to U+044F. U+040F and U+0450 are the neighbours
  // just outside that range, and the two forms of Ё, U+0401 and U+0451, lie outside it too.
  const Case cases[] = {{U'0', true},  {U'9', true},  {U'A', true},   {U'z', true},    {U'\u0410', true},
                        {U'\u044F', true}, {U'Ж', true}, {U' ', true},  {U'.', true},    {U'_', true},
                        {U'\u0401', false}, {U'\u0451', false}, {U'é', false}, {U'-', false}, {U'<', false},
                        {U'\u040F', false}, {U'\u0450', false}, {U'!', false}};
  for (const Case& c : cases) EXPECT_EQ(GUIName::Accepts(c.c), c.ok) << static_cast<uint32_t>(c.c);
}

// Filter returns the part of the typed text that may be added. A character is taken while the name
// has 16 or fewer, so a name can reach 17: after 15 letters x and y fit and z does not.
TEST(NameFilter, TypingStopsOnceTheNameIsLongerThanSixteenCharacters) {
  struct Case {
    std::string name, typed, kept;
  };
  // Refused characters are skipped without ending the input, so the 9 after ё is kept. The last
  // row feeds a byte that is not valid UTF-8; its literal is split in two because b is a hex digit
  // and would be read as part of the escape.
  const Case cases[] = {
      {"", "Ab-é_Жё9", "Ab_Ж9"},
      {std::string(15, 'a'), "xyz", "xy"},
      {std::string(16, 'a'), "xyz", "x"},
      {std::string(17, 'a'), "xyz", ""},
      {"ЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖЖ", "ЯЯ", "Я"},  // characters are counted, not bytes
      {"", std::string("a\xff" "b"), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(GUIName::Filter(c.name, c.typed), c.kept) << c.name << " + " << c.typed;
}

TEST_F(Menus, NameIsEditedConfirmedWithEnterAndACancelledEditRestoresTheServersName) {
  SignIn();
  // A reply with verdict -1 sets the name without a message. It is also the name a cancelled edit
  // must return to.
  GUIName::OnServerName("SERVERNAME", -1);
  EXPECT_EQ(Controll::playername, "SERVERNAME");
  Click(1280 - 387 + 130, 33);  // the name box in the top bar
  ASSERT_EQ(Screens::Current(), Screen::Name);
  Click(640, 420);  // edit
  ASSERT_TRUE(GUIName::inEdit);
  // Gives the editor a frame on the screen before text arrives. Of the five characters typed next
  // the filter keeps x and Y.
  Frames(1);
  InputInject::Type("x-é!Y");
  Frames(2);
  EXPECT_EQ(Controll::playername, "SERVERNAMExY");
  // The edit writes straight into Controll::playername, which is more than a text box, so Escape
  // has to put the server's name back and not just close the editor.
  Key(KeyCode::Escape);
  EXPECT_FALSE(GUIName::inEdit);
  EXPECT_EQ(Controll::playername, "SERVERNAME") << "the cancelled edit is not what the game server would see";
  EXPECT_EQ(Screens::Current(), Screen::Name) << "Escape closed the editor, not the screen";
  Click(640, 420);
  Frames(1);
  InputInject::Type("Z");
  Frames(2);
  Key(KeyCode::Return);
  EXPECT_FALSE(GUIName::inEdit) << "Enter confirms";
  EXPECT_EQ(Controll::playername, "SERVERNAMEZ") << "kept until the server answers";
  // The server's reply replaces the name and gives the verdict.
  GUIName::OnServerName("SERVERNAME", 3);
  EXPECT_EQ(Controll::playername, "SERVERNAME");
  EXPECT_EQ(GUIName::errorname, 3);
}

TEST_F(Menus, EachVerdictHasItsTextAndOthersShowNone) {
  ASSERT_TRUE(GUIName::cs);
  struct Case {
    int v;
    std::string text;
  };
  // Codes 0 to 3 have a text. The rest, among them the -1 used for no verdict, give an empty
  // string and not a neighbour's text.
  const Case cases[] = {{0, "NAME CHANGED"},
                        {1, "INVALID NAME LENGTH"},
                        {2, "THIS NAME IS NOT ALLOWED"},
                        {3, "THIS NAME IS ALREADY TAKEN"},
                        {4, ""},
                        {-1, ""},
                        {255, ""}};
  for (const Case& c : cases) EXPECT_EQ(GUIName::cs->VerdictText(c.v), c.text) << c.v;
  SignIn();
  Screens::Show(Screen::Name);
  // Set after Show, because opening the screen resets the verdict to -1 and the message would not
  // be drawn.
  GUIName::errorname = 0;
  Frames(1);
  bool green = false;
  for (const auto& cmd : engine::GUI::commands())
    if (cmd.text == "NAME CHANGED" && cmd.color == GUIM::Color(BaseColor::Green)) green = true;
  EXPECT_TRUE(green) << "an accepted name is confirmed in green";
  Screens::Show(Screen::Main);
  Screens::Show(Screen::Name);
  EXPECT_EQ(GUIName::errorname, -1) << "opening the screen clears the verdict";
}

// ---------------------------------------------------------------------------------------------
// The shop

namespace {

// One shop situation and the buy button's state expected for it. The bought steps are listed as
// ammunition, magazine, damage, in the order of the track numbers 0, 1 and 2.
struct ShopCase {
  const char* what;
  int weapon;
  int skin;   // -1: none selected
  int track;  // -1: none selected
  int level;
  bool weaponOwned, skinOwned;
  WeaponUpgrades bought;
  WeaponScreen::BuyState want;
};

}  // namespace

TEST_F(Menus, BuyButtonFollowsOwnershipLevelsAndTrackPrerequisites) {
  ASSERT_TRUE(WeaponScreen::cs);
  using B = WeaponScreen::BuyState;
  // Weapon 13 needs level 10 but is offered from 8, two levels early, for crystals. The AK47's
  // tracks build on each other: with one ammunition step the magazine may be bought, while damage
  // still waits for a magazine step. Three is the last ammunition step, so a stored 9 is treated
  // as 3 and nothing is left to buy.
  const ShopCase cases[] = {
      {"level 8 at a level-10 weapon: crystals allowed", 13, -1, -1, 8, false, false, {}, B::Offer},
      {"level 7 at a level-10 weapon", 13, -1, -1, 7, false, false, {}, B::Locked},
      {"owned weapon", 9, -1, -1, 1, true, false, {}, B::Owned},
      {"skin of a weapon not owned", 0, 21, -1, 1, false, false, {}, B::None},
      {"skin not owned", 0, 21, -1, 1, true, false, {}, B::Offer},
      {"skin owned", 0, 21, -1, 1, true, true, {}, B::Owned},
      {"skin needing level 20 at level 17", 22, 34, -1, 17, true, false, {}, B::Locked},
      {"AK47 damage without a magazine step", 0, -1, 2, 1, true, false, {1, 0, 0}, B::NeedsPrevious},
      {"AK47 magazine after ammunition", 0, -1, 1, 1, true, false, {1, 0, 0}, B::Offer},
      {"AK47 magazine without ammunition", 0, -1, 1, 1, true, false, {0, 0, 0}, B::NeedsPrevious},
      {"MAUSER98K damage has no prerequisite", 15, -1, 2, 1, true, false, {0, 0, 0}, B::Offer},
      {"a track at its last step", 0, -1, 0, 1, true, false, {3, 0, 0}, B::None},
      {"a level beyond the steps counts as the last", 0, -1, 0, 1, true, false, {9, 0, 0}, B::None},
      {"upgrades of a weapon not owned", 0, -1, 0, 1, false, false, {}, B::None},
  };
  for (const ShopCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The inventory is shared by the rows, so ownership is cleared before the row's own is set.
    // The list may hold empty entries, hence the test for null.
    for (auto& w : GUIInv::weapon)
      if (w) w->purch = false;
    GUIInv::level = c.level;
    GUIWeapon::wp = {};
    GUIWeapon::wp[static_cast<size_t>(c.weapon)] = c.bought;
    WeaponInv* w = GUIInv::GetWeapon(c.weapon);
    ASSERT_TRUE(w);
    w->purch = c.weaponOwned;
    WeaponScreen::Open(w);
    // Skin and track are written after Open, so that whatever opening the weapon selected gives
    // way to the row's choice.
    GUIWeapon::skin = c.skin >= 0 ? GUIInv::GetSkin(c.skin) : nullptr;
    if (GUIWeapon::skin) GUIWeapon::skin->purch = c.skinOwned;
    GUIWeapon::currupgrade = c.track >= 0 ? GUIWeapon::perks[static_cast<size_t>(c.track)].get() : nullptr;
    EXPECT_EQ(WeaponScreen::cs->Buy(), c.want);
    // Skin ownership is not covered by the weapon loop above and is put back here.
    if (GUIWeapon::skin) GUIWeapon::skin->purch = false;
  }
}

// StartBuy turns the selection into a purchase request. Its class is 0 for a weapon, 1 for a skin
// and 100 plus the weapon's id for an upgrade, so the M4A1, id 9, gives 109. The id is then the
// weapon, the skin or the track.
TEST_F(Menus, PurchasesAskForTheRightKindIdAndPricesAndCoinsNeedTheLevel) {
  WeaponScreen& shop = *WeaponScreen::cs;
  struct Case {
    const char* what;
    int weapon, skin, track, level;
    WeaponUpgrades bought;
    int buyClass, buyId, coin, crystal;
    bool coinAllowed;
  };
  // The price belongs to the step after those bought: two magazine steps on the M4A1 ask for the
  // third, 27000 coins or 27 crystals.
  const Case cases[] = {
      {"ASVAL at level 8: crystals only", 13, -1, -1, 8, {}, 0, 13, 30000, 150, false},
      {"ASVAL at level 10", 13, -1, -1, 10, {}, 0, 13, 30000, 150, true},
      {"AK47 BEAR skin", 0, 21, -1, 1, {}, 1, 21, 45000, 45, true},
      {"AK47 ammunition step 2", 0, -1, 0, 1, {1, 0, 0}, 100, 0, 9000, 9, true},
      {"AK47 damage step 1", 0, -1, 2, 1, {1, 1, 0}, 100, 2, 9000, 9, true},
      {"M4A1 magazine step 3", 9, -1, 1, 1, {3, 2, 0}, 109, 1, 27000, 27, true},
  };
  // 1000 crystals and 50000 coins cover the dearest row, so a refusal of coins comes from the
  // level and not from the balance.
  GUITop::SetMoney(1000, 50000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GUIInv::level = c.level;
    GUIWeapon::wp = {};
    GUIWeapon::wp[static_cast<size_t>(c.weapon)] = c.bought;
    WeaponInv* w = GUIInv::GetWeapon(c.weapon);
    // Skins and upgrades are offered for an owned weapon, whereas a weapon is offered while it is
    // not owned.
    w->purch = c.track >= 0 || c.skin >= 0;
    WeaponScreen::Open(w);
    GUIWeapon::skin = c.skin >= 0 ? GUIInv::GetSkin(c.skin) : nullptr;
    GUIWeapon::currupgrade = c.track >= 0 ? GUIWeapon::perks[static_cast<size_t>(c.track)].get() : nullptr;
    shop.StartBuy();
    ASSERT_TRUE(GUIWeapon::showconfirm);
    EXPECT_EQ(shop.buy_class, c.buyClass);
    EXPECT_EQ(shop.buy_id, c.buyId);
    EXPECT_EQ(shop.offer.coin, c.coin);
    EXPECT_EQ(shop.offer.crystal, c.crystal);
    Frames(1);  // the dialog's pass decides whether coins may be chosen
    EXPECT_EQ(shop.offer.coinAllowed, c.coinAllowed);
    GUIWeapon::showconfirm = false;
    w->purch = false;
  }
}

TEST_F(Menus, TooFewCrystalsOffersNoConfirmAndDimmedCoinsRefuse) {
  SignIn();
  GUIInv::level = 8;
  GUITop::SetMoney(100, 0);
  WeaponInv* asval = GUIInv::GetWeapon(13);
  WeaponScreen::Open(asval);
  Frames(1);
  WeaponScreen::cs->StartBuy();
  Frames(1);
  // The dialog is 600 by 400 around the middle of the screen, so its corner is at (340, 160) and
  // the two choices are pressed at (640, 295) and (640, 355).
  float s = U(1), px = 640 - 300 * s, py = 360 - 200 * s;
  // A refused choice leaves currency at -1, nothing chosen; 1 stands for crystals.
  Click(px + 300 * s, py + 135 * s);  // coins: refused (level 8 < 10, no coins)
  EXPECT_EQ(GUIWeapon::currency, -1);
  Click(px + 300 * s, py + 195 * s);  // crystals
  EXPECT_EQ(GUIWeapon::currency, 1);
  bool noCrystal = false, confirm = false;
  for (const auto& cmd : engine::GUI::commands()) {
    noCrystal |= cmd.text == "NOT ENOUGH CRYSTALS";
    confirm |= cmd.text == "CONFIRM PURCHASE";
  }
  EXPECT_TRUE(noCrystal);
  EXPECT_FALSE(confirm);
  // Exactly the price, to test the boundary: a balance equal to the cost must be enough. The
  // choice of crystals still stands, so one more frame is all the button needs.
  GUITop::SetMoney(150, 0);
  Frames(1);
  // The searches only ever add to the flag, so it is cleared before the new frame is read.
  confirm = false;
  for (const auto& cmd : engine::GUI::commands()) confirm |= cmd.text == "CONFIRM PURCHASE";
  EXPECT_TRUE(confirm) << "150 crystals buy the 150-crystal weapon";
}

TEST_F(Menus, UpgradeDescriptionsUseTheStepsDifference) {
  WeaponScreen& shop = *WeaponScreen::cs;
  struct Case {
    int weapon, track;
    WeaponUpgrades bought;
    std::string desc;
  };
  // The number is what the next step adds to the one bought, so it changes along a track: 17
  // points for the M4A1's third ammunition step. AK47 damage has no step after the first and gets
  // the closing sentence in place of a number.
  const Case cases[] = {
      {0, 1, {1, 0, 0}, "Increases the magazine size by 1 point."},
      {0, 0, {0, 0, 0}, "Increases the ammo reserve by 10 points."},
      {0, 2, {1, 1, 1}, "Damage is fully upgraded."},
      {9, 0, {2, 0, 0}, "Increases the ammo reserve by 17 points."},
  };
  for (const Case& c : cases) {
    GUIWeapon::wp = {};
    GUIWeapon::wp[static_cast<size_t>(c.weapon)] = c.bought;
    WeaponScreen::Open(GUIInv::GetWeapon(c.weapon));
    shop.SelectTrack(c.track);
    EXPECT_EQ(shop.sDesc, c.desc) << c.weapon << " track " << c.track;
  }
}

// Steps 0 to 9 have a price; 10 and -1 are refused through the return value. A level read from the
// server may exceed the steps: 40 counts as 10, which also satisfies the health level that
// regeneration depends on.
TEST(PerkPrices, StepsCostTheirFactorAndTheLastHasNone) {
  GUIChar::InitPerks();
  const PerkData& health = *GUIChar::perks[kPerkHealth];
  int coin = 0, crystal = 0;
  ASSERT_TRUE(GUIChar::StepPrice(health, 3, coin, crystal));
  EXPECT_EQ(coin, 9000);
  EXPECT_EQ(crystal, 9);
  EXPECT_FALSE(GUIChar::StepPrice(health, 10, coin, crystal));
  EXPECT_FALSE(GUIChar::StepPrice(health, -1, coin, crystal));
  GUIChar::perktree[2].perklevel[kPerkHealth] = 0;
  EXPECT_TRUE(GUIChar::NeedsPrevious(2, *GUIChar::perks[kPerkRegeneration]));
  EXPECT_FALSE(GUIChar::NeedsPrevious(2, *GUIChar::perks[kPerkUltimate]));
  GUIChar::perktree[2].perklevel[kPerkHealth] = 40;
  EXPECT_EQ(GUIChar::Level(2, health), 10) << "a server level beyond the steps is the last step";
  EXPECT_FALSE(GUIChar::NeedsPrevious(2, *GUIChar::perks[kPerkRegeneration]));
  // A plain TEST has no fixture to tear down, so it clears the static levels it changed itself.
  GUIChar::ResetStatics();
}

// ---------------------------------------------------------------------------------------------
// Server list, queue, lobby, rating

TEST(PlayQueue, CountsNameTheQueueAndItsSizeAndUnknownQueuesAreIgnored) {
  struct Case {
    int qid, count;
    std::string game, find;
  };
  // The order matters. The last three queue ids are unknown and must leave the texts alone, so
  // they expect what the third row wrote. The size is both teams together: 3x3 waits for 6.
  const Case cases[] = {{1, 4, "ИГРА 3x3", "ПОИСК ИГРОКОВ 4/6"},
                        {0, 9, "ИГРА 5x5", "ПОИСК ИГРОКОВ 9/10"},
                        {2, 1, "ИГРА 1x1", "ПОИСК ИГРОКОВ 1/2"},
                        {3, 7, "ИГРА 1x1", "ПОИСК ИГРОКОВ 1/2"},
                        {-1, 7, "ИГРА 1x1", "ПОИСК ИГРОКОВ 1/2"},
                        {255, 7, "ИГРА 1x1", "ПОИСК ИГРОКОВ 1/2"}};
  for (const Case& c : cases) {
    GUIPlay::UpdateQueue(c.qid, c.count);
    EXPECT_EQ(GUIPlay::sGame, c.game) << c.qid;
    EXPECT_EQ(GUIPlay::sFind, c.find) << c.qid;
  }
  GUIPlay::ResetStatics();
}

TEST_F(Menus, QuickMatchOpensTheQueuesAndAQueueButtonStartsTheSearch) {
  SignIn();
  Screens::Show(Screen::Server);
  Frames(1);
  Click(640 + 170 + 190 + 85, 154 + 24);
  ASSERT_EQ(Screens::Current(), Screen::Play);
  Frames(1);
  Click(640 - 225 + 150 + 70, 400);  // the 3x3 queue
  EXPECT_EQ(GUIPlay::state, 1);
  EXPECT_EQ(GUIPlay::sGame, "ИГРА 3x3");
  // While a search runs, Escape ends it and stays on this screen. Without a search the same key
  // goes back to the server list.
  Key(KeyCode::Escape);
  EXPECT_EQ(GUIPlay::state, 0) << "Escape cancels the search first";
  EXPECT_EQ(Screens::Current(), Screen::Play);
}

TEST_F(Menus, ServerListFiltersByModeAndRefreshIsLockedForThreeSeconds) {
  GUIServer& s = *GUIServer::cs;
  Screens::Show(Screen::Server);
  // The filter works on the mode of the map: map2 and map5 belong to 0, map6 and map7 to 1.
  // Visible returns positions in the list and not server ids, which is why the first server is row
  // 0.
  s.OnList(true, {ServerInfo(1, "127.0.0.1", 25001, 0, "map2"), ServerInfo(2, "127.0.0.1", 25002, 3, "map6"),
                  ServerInfo(3, "127.0.0.1", 25003, 1, "map7"), ServerInfo(4, "127.0.0.1", 25004, 9, "map5")});
  struct Case {
    int filter;
    std::vector<int> rows;
  };
  const Case cases[] = {{-1, {0, 1, 2, 3}}, {0, {0, 3}}, {1, {1, 2}}};
  for (const Case& c : cases) {
    GUIServer::gamemode = c.filter;
    EXPECT_EQ(s.Visible(), c.rows) << c.filter;
  }
  Screens::Show(Screen::Main);
  Screens::Show(Screen::Server);
  EXPECT_EQ(GUIServer::gamemode, -1) << "reopening shows every server";
  EXPECT_TRUE(s.Refresh());
  EXPECT_TRUE(s.server.empty()) << "a refresh empties the list";
  // With false the list is added to the one shown. It gives the locked refresh something it must
  // not clear.
  s.OnList(false, {ServerInfo(1, "127.0.0.1", 25001, 0, "map2")});
  // No frame runs in between, so the clock is moved by hand: 2.9 s after the refresh it is still
  // locked, 3.1 s after it is free.
  engine::Time::time += 2.9f;
  EXPECT_FALSE(s.Refresh());
  EXPECT_EQ(s.server.size(), 1u) << "a locked refresh changes nothing";
  engine::Time::time += 0.2f;
  EXPECT_TRUE(s.Refresh());
}

// Lists that add to the one shown stop at the rows the screen holds: one that would pass them is
// refused whole.
TEST_F(Menus, TheServerListHoldsAtMostItsRows) {
  GUIServer& s = *GUIServer::cs;
  std::vector<ServerInfo> page;
  for (int i = 0; i < 100; ++i) page.emplace_back(i, "127.0.0.1", 25001 + i, 0, "map2");
  s.OnList(true, page);
  s.OnList(false, page);
  // 200 rows are held, and 100 more would pass the limit, so none of them is taken. The 56 added
  // below fill the list exactly to it.
  s.OnList(false, page);
  EXPECT_EQ(s.server.size(), 200u);
  page.resize(56);
  s.OnList(false, page);
  EXPECT_EQ(s.server.size(), mastermsg::kMaxListRows);
  s.OnList(true, page);
  EXPECT_EQ(s.server.size(), 56u) << "a fresh list starts over";
}

TEST_F(Menus, ADragOnTheServerListScrollsItWithinItsRows) {
  GUIServer& s = *GUIServer::cs;
  Screens::Show(Screen::Server);
  std::vector<ServerInfo> list;
  for (int i = 0; i < 20; ++i) list.emplace_back(i + 1, "127.0.0.1", 25001 + i, 0, "map2");
  s.OnList(true, list);
  Frames(1);
  // Twenty rows of 56 in a view 426 high: 694 of scrolling.
  auto drag = [&](float from, float to) {
    // The pointer is moved to the start in a frame of its own before the press, so the way there
    // is not taken for part of the drag.
    InputInject::PointerMove(400, from);
    Frames(1);
    InputInject::PointerDown(400, from);
    Frames(1);
    InputInject::PointerMove(400, to);
    Frames(1);
    InputInject::PointerUp(400, to);
    Frames(1);
  };
  drag(500, 400);
  EXPECT_FLOAT_EQ(s.scroll, 100.0f) << "the rows follow the pointer one to one";
  InputInject::PointerMove(400, 200);
  Frames(1);
  EXPECT_FLOAT_EQ(s.scroll, 100.0f) << "released: the pointer no longer moves them";
  // Two drags of 390 would take the scroll from 100 to 880, past the end at 20 x 56 - 426 = 694.
  // The two drags back of 440 overshoot the top in the same way.
  drag(550, 160);
  drag(550, 160);
  EXPECT_FLOAT_EQ(s.scroll, 694.0f) << "no further than the last row";
  drag(160, 600);
  drag(160, 600);
  EXPECT_FLOAT_EQ(s.scroll, 0.0f) << "no further back than the first row";
  // The list is already at the top, and a drag upwards by 30 would scroll it to 30 if the press
  // were taken.
  drag(60, 30);
  EXPECT_FLOAT_EQ(s.scroll, 0.0f) << "a press above the list does not drag it";
}

TEST_F(Menus, ConnectPointsTheGameLinkAtTheChosenRow) {
  GUIServer& s = *GUIServer::cs;
  SignIn();
  Screens::Show(Screen::Server);
  s.OnList(true, {ServerInfo(1, "127.0.0.1", 1, 0, "map2"), ServerInfo(2, "127.0.0.1", 2, 4, "map3")});
  Frames(1);
  // The rows begin below the 44 pixels of header, at 154, and are 56 high, which puts the second
  // one's press at 235.
  float y0 = 110 + 44;
  Click(640 - 440 + 200, y0 + 56 + 25);  // the second row
  EXPECT_EQ(s.currserver, 1);
  Client* link = Client::cs;
  // With no client the connect stops after it has set the address, port and server name, and logs
  // "client is null". The pointer is put back right after the click, as the scene still needs its
  // client.
  Client::cs = nullptr;  // nothing dials out
  Click(640 + 170 + 125, 720 - 80 + 30);
  Client::cs = link;
  EXPECT_EQ(Client::PORT, 2);
  EXPECT_EQ(Client::IP, "127.0.0.1");
  EXPECT_EQ(HUDScore::servername, "VOLTRANES SERVER #2") << "the scoreboard names the server joined";
  EXPECT_EQ(Screens::Current(), Screen::None) << "the menus are hidden for the match";
  EXPECT_EQ(Console::loglist.back(), "client is null");
  // A match the queue found is named after its listed server, or not named at all.
  struct Case {
    int port;
    std::string name;
  };
  // The port is looked up among the servers listed above: 1 belongs to the first row, while 7 is
  // in none and gives N/A.
  for (const Case& c : {Case{1, "VOLTRANES SERVER #1"}, Case{7, "N/A"}}) {
    GUILobby::recv_play({"127.0.0.1", c.port, 0});
    EXPECT_EQ(HUDScore::servername, c.name) << c.port;
  }
}

TEST(LobbySlots, TeamsFillFromTheCentreOutwardsInListOrder) {
  auto members = [](std::vector<int> teams) {
    std::vector<PlayerLobby> out;
    for (size_t i = 0; i < teams.size(); ++i) out.push_back({static_cast<int>(i), "P", teams[i], 0});
    return out;
  };
  struct Case {
    std::vector<int> teams, slots;
  };
  // Slots 0 to 4 belong to team 0 and are filled from 4 downwards; 5 to 9 belong to team 1 and are
  // filled upwards. A sixth member of a team gets -1, and so does a member of neither team, who
  // takes no place from the others.
  const Case cases[] = {{{0, 0, 0, 1, 1}, {4, 3, 2, 5, 6}},
                        {{1, 0, 1, 0}, {5, 4, 6, 3}},
                        {{0, 0, 0, 0, 0, 0}, {4, 3, 2, 1, 0, -1}},
                        {{1, 1, 1, 1, 1, 1}, {5, 6, 7, 8, 9, -1}},
                        {{2, 0, -1}, {-1, 4, -1}}};
  for (const Case& c : cases) EXPECT_EQ(GUILobby::SlotsOf(members(c.teams)), c.slots);
}

TEST(LobbyTimer, ColoursFollowTheSecondsLeft) {
  struct Case {
    int v;
    BaseColor c;
  };
  // The pairs sit on both sides of the two limits: 15 is still white and 14 yellow, 5 is still
  // yellow and 4 red.
  const Case cases[] = {{30, BaseColor::White}, {15, BaseColor::White}, {14, BaseColor::Yellow},
                        {5, BaseColor::Yellow}, {4, BaseColor::Red},     {0, BaseColor::Red}};
  for (const Case& c : cases) EXPECT_EQ(GUILobby::TimerColor(c.v), static_cast<int>(c.c)) << c.v;
}

TEST_F(Menus, TheLobbyCountdownConnectsExactlyOnce) {
  SignIn();
  Client* link = Client::cs;
  Client::cs = nullptr;
  // The console command opens a lobby with four members, so no queue or server is needed.
  Console::ParsingCommand("lobby");
  ASSERT_EQ(Screens::Current(), Screen::Lobby);
  ASSERT_EQ(GUILobby::pl.size(), 4u);
  Frames(1);
  EXPECT_EQ(GUILobby::sTimeVal, "30");
  // Moving the start back takes the place of waiting. With about half a second left the text is 1,
  // so the time is rounded up; half a second past the end it still rounds to 0, and a second later
  // it falls below 0 and the connect happens.
  GUILobby::tTimer -= 29.5f;  // the lobby opened 29.5 s ago
  Frames(1);
  EXPECT_EQ(GUILobby::sTimeVal, "1");
  EXPECT_TRUE(GUILobby::show);
  GUILobby::tTimer -= 1.0f;
  Frames(1);
  EXPECT_EQ(GUILobby::sTimeVal, "0") << "30 s after opening the countdown shows 0";
  EXPECT_TRUE(GUILobby::show);
  GUILobby::tTimer -= 1.0f;  // below 0: time to connect
  // More frames than the connect needs, so that a second attempt in a later frame would show up in
  // the count of log lines.
  Frames(3);
  EXPECT_FALSE(GUILobby::show) << "the connect hides the lobby";
  EXPECT_TRUE(GUILobby::connected);
  size_t tries = static_cast<size_t>(std::count(Console::loglist.begin(), Console::loglist.end(), "client is null"));
  EXPECT_EQ(tries, 1u);
  Client::cs = link;
}

TEST(LobbyChat, LinesAreCleanedAndFromKnownMembersOnlyAndFourAreKept) {
  struct Case {
    std::string typed, sent;
  };
  // Runs of blanks become one, blanks at the ends go, and angle brackets are removed while the
  // words between them stay. A typed line can therefore not bring colour tags into the formatted
  // text.
  const Case cases[] = {{"  hello    there  ", "hello there"},
                        {"     ", ""},
                        {"a<color=red>b</color>c", "acolor=redb/colorc"},
                        {"<><>", ""},
                        {"one", "one"}};
  for (const Case& c : cases) EXPECT_EQ(GUILobby::CleanChat(c.typed), c.sent) << c.typed;
  GUILobby::pl = {{7, "ANNA", 0, 1}, {9, "<b>BOB</b>", 1, 2}};
  GUILobby::AddChat(8, "who?");
  EXPECT_TRUE(GUILobby::cm.empty()) << "a sender not in the lobby is dropped";
  GUILobby::AddChat(9, "hi <color=red>");
  ASSERT_EQ(GUILobby::cm.size(), 1u);
  // The sender's name is stripped of brackets like the message, so the tags left are the ones the
  // lobby adds: #06F for a name of team 1, and #F20 for team 0 as checked below.
  EXPECT_EQ(GUILobby::cm[0].fmsg, "<color=#06F>bBOB/b</color><color=#FF0> : </color>hi color=red");
  // With the line from member 9 this makes five, one more than is kept.
  for (int i = 0; i < 4; ++i) GUILobby::AddChat(7, "line " + std::to_string(i));
  ASSERT_EQ(GUILobby::cm.size(), 4u);
  EXPECT_EQ(GUILobby::cm.front().msg, "line 0") << "the fifth line pushed the oldest out";
  EXPECT_EQ(GUILobby::cm.front().fmsg.rfind("<color=#F20>ANNA", 0), 0u);
  GUILobby::ResetStatics();
}

TEST_F(Menus, TheLobbyChatLineIsSentByReturnOrByAKeyWithControlOrCommandHeld) {
  struct Case {
    std::vector<KeyCode> held;
    KeyCode key;
    bool sends;
  };
  // Return and keypad Enter send with or without a modifier. Another key sends while Control or
  // Command is held. Pressing a modifier itself does not send, or the line would go out before the
  // second key of a combination was reached.
  const Case cases[] = {{{}, KeyCode::Return, true},
                        {{}, KeyCode::KeypadEnter, true},
                        {{KeyCode::LeftControl}, KeyCode::Return, true},
                        {{KeyCode::RightControl}, KeyCode::S, true},
                        {{KeyCode::LeftCommand}, KeyCode::Return, true},
                        {{KeyCode::RightCommand}, KeyCode::Alpha1, true},
                        {{}, KeyCode::A, false},
                        {{KeyCode::LeftShift}, KeyCode::A, false},
                        {{KeyCode::LeftAlt}, KeyCode::Return, true},
                        {{}, KeyCode::LeftControl, false},
                        {{KeyCode::LeftShift}, KeyCode::LeftCommand, false}};
  SignIn();
  Console::ParsingCommand("lobby");
  ASSERT_EQ(Screens::Current(), Screen::Lobby);
  for (const Case& c : cases) {
    // Filled again for each row because sending empties the text, which is also how the test sees
    // that a line was sent.
    GUILobby::showchatedit = true;
    GUILobby::sEdit = "ready";
    // The held keys go down a frame earlier, so that they already count as held when the row's key
    // is pressed.
    for (KeyCode k : c.held) InputInject::KeyDown(k);
    Frames(1);
    Key(c.key);
    for (KeyCode k : c.held) InputInject::KeyUp(k);
    Frames(1);
    EXPECT_EQ(GUILobby::sEdit.empty(), c.sends) << "key " << static_cast<int>(c.key) << " with "
                                                << c.held.size() << " held";
    EXPECT_TRUE(GUILobby::showchatedit) << "the editor stays open after sending";
  }
}

TEST_F(Menus, TheLobbyShowsUpToFourOwnedWeaponsOfTheClassPicked) {
  for (auto& w : GUIInv::weapon)
    if (w) w->purch = false;
  // Groups the weapon ids by class in inventory order, so that the expected cards follow from the
  // loaded inventory and not from fixed ids.
  std::vector<int> byClass[5];
  for (auto& w : GUIInv::weapon)
    if (w && w->classid >= 0 && w->classid < 5) byClass[w->classid].push_back(w->id);
  ASSERT_GE(byClass[0].size(), 5u) << "the assault class has five weapons or more";
  ASSERT_FALSE(byClass[3].empty());
  for (int id : byClass[0]) GUIInv::weapon[id]->purch = true;
  // Owning just the last weapon of class 3 shows that ownership picks the cards, not the position
  // in the list.
  GUIInv::weapon[byClass[3].back()]->purch = true;
  struct Case {
    int cls;
    std::vector<int> ids;
  };
  const std::vector<int> firstFour(byClass[0].begin(), byClass[0].begin() + 4);
  // Of the five or more weapons owned in class 0 the first four are shown. Class 1 has none owned,
  // and -1 and 5 lie outside the classes; these give an empty list.
  const Case cases[] = {{0, firstFour}, {3, {byClass[3].back()}}, {1, {}}, {-1, {}}, {5, {}}};
  for (const Case& c : cases) EXPECT_EQ(GUILobby::ClassWeapons(c.cls), c.ids) << c.cls;
  // The cards sit side by side in a row centred on the screen, under the class row.
  for (size_t n : {1u, 2u, 4u}) {
    std::vector<Rect> places = GUILobby::WeaponPlaces(n);
    ASSERT_EQ(places.size(), n);
    // The left edge of the first card and the right edge of the last add up to the screen's width,
    // 1280, when the row is centred.
    EXPECT_NEAR(places.front().x + places.back().xMax(), 1280.0f, 0.01f) << n;
    for (size_t i = 1; i < n; ++i) EXPECT_GT(places[i].x, places[i - 1].xMax()) << n;
    EXPECT_GE(places.front().y, U(364)) << "below the class buttons";
  }
  // Picking the class in the lobby by a click puts the cards on the screen.
  SignIn();
  Console::ParsingCommand("lobby");
  Frames(1);
  Click(640 - U(104) + U(2) + U(24), U(340));
  EXPECT_EQ(GUILobby::selectclass, 0);
  for (auto& w : GUIInv::weapon)
    if (w) w->purch = false;
}

TEST_F(Menus, RatingPagesStayWithinZeroToNineteenAndShowMeNeedsAStoredPlace) {
  Screens::Show(Screen::Rank);
  struct Case {
    int page;
    bool ok;
    std::string text;
  };
  // There are 20 pages of 25. A refused page leaves the text as it was, so the last row still
  // shows 476-500 from the row before.
  const Case cases[] = {{-1, false, "1-25"}, {0, true, "1-25"}, {2, true, "51-75"},
                        {19, true, "476-500"}, {20, false, "476-500"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GUIRank::SetPage(c.page), c.ok) << c.page;
    EXPECT_EQ(GUIRank::sCurrpage, c.text) << c.page;
  }
  // Places count from 0, so 499 is the last one on page 19 and 500 is already outside the table.
  const std::pair<int, bool> places[] = {{57, true}, {0, true}, {499, true}, {500, false}, {9999, false}, {-1, false}};
  for (auto [place, can] : places) {
    GUIRank::position = place;
    EXPECT_EQ(GUIRank::CanShowMe(), can) << place;
  }
  EXPECT_EQ(GUIRank::PageOf(57), 2);
  // The page buttons at the ends do nothing.
  SignIn();
  Screens::Show(Screen::Rank);
  GUIRank::SetPage(0);
  Frames(1);
  // The bar is at y = 613. On it x = 766 turns a page back, 886 a page forward and 640 shows the
  // player's page, which for place 57 is 57 / 25 = 2.
  float barY = 140 + (720 - 140 - 130) + 8 + 15;
  Click(640 - 300 + 400 + 26, barY);
  EXPECT_EQ(GUIRank::currpage, 0);
  Click(640 - 300 + 520 + 26, barY);
  EXPECT_EQ(GUIRank::currpage, 1);
  GUIRank::SetPage(19);
  Frames(1);
  Click(640 - 300 + 520 + 26, barY);
  EXPECT_EQ(GUIRank::currpage, 19);
  GUIRank::position = 57;
  Frames(1);
  Click(640 - 300 + 240 + 60, barY);
  EXPECT_EQ(GUIRank::currpage, 2) << "show me turns to the player's page";
}

// ---------------------------------------------------------------------------------------------
// Developer map loader and console

TEST(DevMaps, TheListHoldsTheLocallyBuiltMapPacksByName) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("dev_maps_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A pack is called name_version.webp. The rejected files have a wrong ending, an empty name, an
  // empty version or a blank in the name. map3 is written before map2, and the list is still
  // expected in order of name.
  for (const char* f : {"map3_v0.webp", "map2_v1.webp", "notes.txt", "_v0.webp", "map9_.webp", "bad name_v0.webp",
                        "map4_v0.zip"})
    std::ofstream(dir / f) << "x";
  GUIDev::LoadMapList(dir.string());
  ASSERT_EQ(GUIDev::maplist.size(), 2u);
  EXPECT_EQ(GUIDev::maplist[0].title, "map2");
  EXPECT_EQ(GUIDev::maplist[0].version, "v1");
  EXPECT_EQ(GUIDev::maplist[1].title, "map3");
  // A folder that does not exist empties the list and raises no error, so the maps of the earlier
  // folder are not offered any more.
  GUIDev::LoadMapList((dir / "missing").string());
  EXPECT_TRUE(GUIDev::maplist.empty());
  fs::remove_all(dir);
  GUIDev::ResetStatics();
}

TEST_F(Menus, HomeKeyOpensTheMapLoaderAndItsPickerListsTheBuiltMaps) {
  SignIn();
  InputInject::KeyDown(KeyCode::Home);
  Frames(2);
  InputInject::KeyUp(KeyCode::Home);
  Frames(1);
  ASSERT_EQ(Screens::Current(), Screen::Dev);
  Click(120, 340);  // load map
  ASSERT_TRUE(GUIDev::cs);
  EXPECT_EQ(GUIDev::cs->state, 1);
  // Needs the map packs of the build to be in place; on a tree without them this test fails here.
  EXPECT_FALSE(GUIDev::maplist.empty()) << "the build's map packs are in " << GUIDev::LocalMapDir();
  Click(120, 220);  // back
  EXPECT_EQ(Screens::Current(), Screen::Main);
}

TEST_F(Menus, HelpListsEveryCommandWithItsWordsAndDumpPrintsTheLoadouts) {
  Console::loglist.clear();
  Console::ParsingCommand("help");
  for (const Console::CommandDef& c : Console::Commands()) {
    std::string line = Console::Usage(c);
    EXPECT_EQ(line.rfind(std::string(c.name) + " (", 0), 0u) << line;
    // Help joins several usages into one console line with commas. A usage is therefore looked for
    // as the whole line, at its start, in the middle or at its end, and the commas keep it from
    // matching inside a longer one.
    bool listed = std::any_of(Console::loglist.begin(), Console::loglist.end(), [&](const std::string& l) {
      return l == line || l.rfind(line + ", ", 0) == 0 || l.find(", " + line + ",") != std::string::npos ||
             (l.size() > line.size() && l.compare(l.size() - line.size() - 2, std::string::npos, ", " + line) == 0);
    });
    EXPECT_TRUE(listed) << line << " is in the console's lines";
  }
  const Console::CommandDef* rcon = Console::Find({"rcon", "x"});
  ASSERT_TRUE(rcon);
  EXPECT_EQ(Console::Usage(*rcon), "rcon (2-3 words)");
  EXPECT_EQ(Console::Usage(*Console::Find({"quit"})), "quit (any words)");

  GUIInv2::weaponset[1].skin_primary = nullptr;
  // A skin on the first loadout gives the skin part of the dump one name to print; slots without a
  // skin print an empty name.
  GUIInv2::weaponset[0].skin_primary = GUIInv::GetSkin(21);
  Console::loglist.clear();
  Console::ParsingCommand("dump");
  // Eleven lines: one before the first heading at index 1, four loadouts after it, the second
  // heading at index 6 and four more loadouts.
  ASSERT_EQ(Console::loglist.size(), 11u);
  EXPECT_EQ(Console::loglist[1], "<color=red>set dump:</color>");
  EXPECT_EQ(Console::loglist[2],
            "PRIMARY <color=yellow>AK47</color> SECONDARY <color=yellow>COLT1911</color> SPECIAL "
            "<color=yellow>GRENADE</color> MELEE <color=yellow>TACTICAL</color>");
  EXPECT_EQ(Console::loglist[6], "<color=red>skin dump:</color>");
  EXPECT_EQ(Console::loglist[7],
            "PRIMARY <color=yellow>BEAR</color> SECONDARY <color=yellow></color> SPECIAL <color=yellow></color> MELEE "
            "<color=yellow></color>");
  Console::ParsingCommand("order 7");
  EXPECT_EQ(Console::loglist.back(), "order: a number 0..5");
}

TEST_F(Menus, TheTopBarShowsNameAndBalancesInTheMenusAndContinueOverAMatch) {
  SignIn();
  Controll::playername = "TOPBAR";
  GUITop::SetMoney(1500, 20);
  struct Case {
    bool inMatch;
    bool name, balances, cont;
  };
  // HUD::show decides which bar is drawn. The balances are found by their text: SetMoney takes
  // crystals first, so 1500 is crystals and 20 coins.
  const Case cases[] = {{false, true, true, false}, {true, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inMatch);
    HUD::show = c.inMatch;
    Screens::Show(Screen::Server);
    Frames(1);
    bool name = false, crystals = false, coins = false, cont = false;
    for (const auto& cmd : engine::GUI::commands()) {
      name |= cmd.text == "TOPBAR";
      crystals |= cmd.text == "1500";
      coins |= cmd.text == "20";
      cont |= cmd.text == "CONTINUE";
    }
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(crystals && coins, c.balances);
    EXPECT_EQ(cont, c.cont);
  }
  // Continue closes the match's pause menu.
  HUD::SetEscapeMenu(true);
  Frames(1);
  // HUD::show is still true from the last row, so the middle of the screen belongs to the match's
  // menu and the press continues the game.
  Click(640, 360);
  EXPECT_FALSE(HUD::showmenu);
  HUD::show = false;
}

TEST_F(Menus, ADragAcrossTheShopTurnsTheWeapon) {
  SignIn();
  WeaponScreen::Open(GUIInv::GetWeapon(0));
  Frames(1);
  float before = GUIWeapon::ry;
  InputInject::PointerMove(600, 300);
  Frames(1);
  InputInject::PointerDown(600, 300);
  Frames(1);
  InputInject::PointerMove(700, 300);
  Frames(1);
  InputInject::PointerUp(700, 300);
  Frames(1);
  // The pointer moved 100 pixels right, which takes 50 degrees off the angle.
  EXPECT_FLOAT_EQ(GUIWeapon::ry, before - 50.0f) << "half a degree a pixel, dragging right turns it left";
  InputInject::PointerMove(900, 300);
  Frames(1);
  EXPECT_FLOAT_EQ(GUIWeapon::ry, before - 50.0f) << "released: the pointer no longer turns it";
}

TEST(ClassColours, EveryClassAMemberCanHaveHasItsOwnColour) {
  // Lobby members carry their weapon's group: the four classes, the handgun and the special.
  std::vector<glm::vec4> seen;
  // Compares each colour with those already seen, so two classes sharing one would fail at the
  // second of them.
  for (int c = 0; c <= 5; ++c) {
    glm::vec4 col = menu::ClassColor(c);
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), col) == seen.end()) << "class " << c;
    seen.push_back(col);
  }
  EXPECT_EQ(menu::ClassColor(0), glm::vec4(1.0f, 90 / 255.0f, 20 / 255.0f, 1));
  EXPECT_EQ(menu::ClassColor(3), glm::vec4(0, 150 / 255.0f, 1.0f, 1));
  EXPECT_EQ(menu::ClassColor(6), menu::ClassColor(-1)) << "anything else is the neutral grey";
}

TEST_F(Menus, AnOwnedSkinIsEquippedAndSavedAndOneNotOwnedIsOnlyShown) {
  SignIn();
  // The user id is part of the key a skin is stored under, after the class and the slot, so
  // accounts on one machine keep their own choices.
  Main::uid = "77";
  GUIInv2::currclass = 0;
  GUIInv2::currslot = 0;
  WeaponInv* ak = GUIInv::GetWeapon(0);
  SkinInv* bear = GUIInv::GetSkin(21);
  ASSERT_TRUE(ak && bear && bear->wid == 0);
  ak->purch = true;
  struct Case {
    bool owned;
    bool equipped;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.owned);
    // Both the stored key and the loadout are cleared, so that what is found afterwards was
    // written by this row's SelectSkin.
    engine::Prefs::DeleteKey("weaponset_0_primary_77_skin");
    GUIInv2::weaponset[0].skin_primary = nullptr;
    bear->purch = c.owned;
    WeaponScreen::Open(ak);
    WeaponScreen::cs->SelectSkin(bear);
    EXPECT_EQ(GUIWeapon::skin, bear) << "the model shows the skin either way";
    EXPECT_EQ(GUIInv2::weaponset[0].skin_primary == bear, c.equipped);
    EXPECT_EQ(engine::Prefs::HasKey("weaponset_0_primary_77_skin"), c.equipped);
  }
  // The id of the skin is what is stored. The default of -1 would show up here if the key held
  // nothing.
  EXPECT_EQ(engine::Prefs::GetInt("weaponset_0_primary_77_skin", -1), 21);
  // No skin again: the slot's skin and its key go.
  WeaponScreen::cs->SelectSkin(nullptr);
  EXPECT_EQ(GUIInv2::weaponset[0].skin_primary, nullptr);
  EXPECT_FALSE(engine::Prefs::HasKey("weaponset_0_primary_77_skin"));
}

// Without a match the same key leads from the settings to the home screen. HUD::show is what makes
// the difference, so it is set before the settings are opened.
TEST_F(Menus, EscapeInTheSettingsOverAMatchGoesBackToTheMatch) {
  SignIn();
  HUD::show = true;
  Screens::Show(Screen::None);  // the match: no menu screen
  Screens::Open(Screen::Options);
  ASSERT_TRUE(Screens::IsShown(Screen::Options));
  Frames(1);
  Key(KeyCode::Escape);
  EXPECT_FALSE(Screens::IsShown(Screen::Options));
  EXPECT_EQ(Screens::Current(), Screen::None) << "the home screen does not open over the match";
  HUD::show = false;
}

// Settings opened from the pause menu close back to it with one press of Escape, which neither
// leaves the pause menu nor reaches the home screen.
TEST_F(Menus, EscapeInTheSettingsOpenedFromThePauseMenuGoesBackToThePauseMenu) {
  SignIn();
  HUD::SetActive(true);
  Screens::Show(Screen::None);
  HUD::SetEscapeMenu(true);
  Screens::Open(Screen::Options);
  Frames(1);
  ASSERT_TRUE(Screens::IsShown(Screen::Options));
  // Two layers are open and both react to Escape, so the settings have to use up this press before
  // the pause menu can see it.
  Key(KeyCode::Escape);
  EXPECT_FALSE(Screens::IsShown(Screen::Options));
  EXPECT_TRUE(HUD::showmenu) << "the press that closed the settings also closed the pause menu";
  EXPECT_EQ(Screens::Current(), Screen::None);
  Key(KeyCode::Escape);
  EXPECT_FALSE(HUD::showmenu) << "a second press goes back to the match";
  HUD::SetActive(false);
}

namespace {

// How often the logo of the top bar was drawn in the last frame: once per top bar.
int TopBars() {
  // Commands without a texture hold a null pointer. If the logo failed to load they would all
  // compare equal to it, so the count stays 0 in that case.
  engine::TexturePtr logo = menu::Picture("GUI/logo");
  int n = 0;
  for (const auto& cmd : engine::GUI::commands()) n += logo && cmd.texture == logo;
  return n;
}

// Looks for a command of the last frame whose whole text is the given one; a longer text that
// contains it does not count.
bool Drew(const std::string& text) {
  for (const auto& cmd : engine::GUI::commands())
    if (cmd.text == text) return true;
  return false;
}

}  // namespace

// The pause menu of a match: with a keyboard and mouse the top bar with continue; once a finger
// has touched the screen the touch menu with continue, settings, debug and leave battle. Settings
// opened over the match draw the one top bar.
TEST_F(Menus, ThePauseMenuOfATouchScreenContinuesOpensSettingsSwitchesDebugAndLeaves) {
  SignIn();
  // Without the logo TopBars() would return 0 and the counts below would say nothing about the
  // bars.
  ASSERT_TRUE(menu::Picture("GUI/logo"));
  HUD::SetActive(true);
  Screens::Show(Screen::None);
  HUD::SetEscapeMenu(true);
  Frames(1);
  EXPECT_TRUE(Drew("CONTINUE"));
  EXPECT_FALSE(Drew("DEBUG")) << "the keyboard and mouse menu";
  EXPECT_EQ(TopBars(), 1);

  // A finger somewhere harmless: from now on this is a touch screen.
  InputInject::Finger(7, engine::TouchPhase::Began, 5, 710);
  Frames(1);
  InputInject::Finger(7, engine::TouchPhase::Ended, 5, 710);
  Frames(1);
  ASSERT_TRUE(ControllTouch::Visible());
  for (const char* t : {"CONTINUE", "SETTINGS", "DEBUG", "LEAVE BATTLE"}) EXPECT_TRUE(Drew(t)) << t;
  EXPECT_EQ(TopBars(), 1);

  // The entries stand 64 pixels apart: continue at 224, settings at 288 and debug at 352. Leave
  // battle is lower, at 480.
  Click(640, 224);  // continue
  EXPECT_FALSE(HUD::showmenu);
  EXPECT_TRUE(Controll::lockcursor);

  HUD::SetEscapeMenu(true);
  Frames(1);
  Click(640, 288);  // settings
  // On a touch screen the settings take the place of the pause menu, while on the desktop it stays
  // open under them. The cursor has to stay free although the pause menu is gone.
  EXPECT_FALSE(HUD::showmenu);
  EXPECT_TRUE(GUIOptions::show);
  EXPECT_FALSE(Controll::lockcursor) << "no play behind the settings";
  EXPECT_TRUE(HUD::show) << "the match goes on";
  EXPECT_EQ(TopBars(), 1) << "one top bar under the settings";
  GUIOptions::SetActive(false);

  HUD::SetEscapeMenu(true);
  Frames(1);
  // Debug is one switch for the touch overlay, the console's frame rate flag and the AFPS object.
  // It also closes the pause menu, so the menu is opened again before the second press.
  Click(640, 352);  // debug on
  EXPECT_TRUE(ControllTouch::showdebug);
  EXPECT_TRUE(Console::showfps);
  EXPECT_TRUE(engine::GameObject::Find("AFPS"));
  EXPECT_FALSE(HUD::showmenu);
  HUD::SetEscapeMenu(true);
  Frames(1);
  Click(640, 352);  // and off
  EXPECT_FALSE(ControllTouch::showdebug);
  EXPECT_FALSE(Console::showfps);
  // A further frame lets the removal of the object take effect before it is looked for.
  Frames(1);
  EXPECT_FALSE(engine::GameObject::Find("AFPS"));

  HUD::SetEscapeMenu(true);
  Frames(1);
  Click(640, 480);  // leave battle
  EXPECT_FALSE(HUD::show);
  EXPECT_EQ(Screens::Current(), Screen::Main);
}

// The desktop's way to the settings over a match keeps the pause menu under them, still with one
// top bar drawn.
TEST_F(Menus, SettingsOverTheDesktopPauseMenuDrawOneTopBar) {
  SignIn();
  HUD::SetActive(true);
  Screens::Show(Screen::None);
  HUD::SetEscapeMenu(true);
  Frames(1);
  // The settings icon is in the top right corner, at (1246, 33) on a 1280 x 720 screen.
  Click(1280 - U(54) + U(20), U(33));  // the settings icon
  ASSERT_TRUE(GUIOptions::show);
  EXPECT_TRUE(HUD::showmenu);
  // Draws a frame with both layers open, the case in which each could draw a top bar of its own.
  Frames(1);
  EXPECT_EQ(TopBars(), 1);
  HUD::SetActive(false);
}

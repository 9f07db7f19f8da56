// The match chat with its word filter, the kill feed and the skill notices.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/gui/GUI.h"
#include "engine/scene/GameObject.h"
#include "game/state/Config.h"
#include "game/core/Game.h"
#include "game/hud/ChatFilter.h"
#include "game/hud/HUDMessage.h"
#include "game/net/Client.h"
#include "game/state/Match.h"
#include "game/world/PLC.h"
#include "tests/support/NetPeer.h"

namespace {

TEST(ChatFilter, MasksStemsInAnyCaseAndSparesOrdinaryWords) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"hello there", "hello there"},
      {"what the FUCK", "what the ****"},
      {"FuCkInG shit", "****InG ****"},                 // unmasked letters keep their case
      {"ну ты сука", "ну ты с*ка"},                     // the four-letter form keeps three letters
      {"СУКА!", "С*КА!"},
      {"you bitch", "you b**ch"},                       // the five-letter form keeps three letters
      {"Бля, опять", "***, опять"},
      {"не оскорбляй его", "не оскорбляй его"},         // an ordinary word holding a stem
      {"употребляй бля", "употребляй ***"},
      {"ПИЗДЕЦ", "****ЕЦ"},
      {"ёлки", "ёлки"},
      {"", ""},
      {"**", "**"},
  };
  for (const Case& c : cases) EXPECT_EQ(chatfilter::Mask(c.in), c.out) << c.in;
}

TEST(ChatFilter, BrokenTextStaysTheSameLengthInLetters) {
  // A stray byte becomes one replacement character; the stems around it are still found.
  std::string bad = std::string("shit") + static_cast<char>(0xC3) + "ok";
  EXPECT_EQ(chatfilter::Mask(bad), "****\xEF\xBF\xBDok");
}

TEST(ChatFilter, LowerCaseOfBothAlphabets) {
  struct Case {
    char32_t in, out;
  };
  const Case cases[] = {{U'A', U'a'}, {U'z', U'z'}, {U'Я', U'я'}, {U'Ё', U'ё'}, {U'ж', U'ж'}, {U'7', U'7'}};
  for (const Case& c : cases) EXPECT_EQ(chatfilter::Lower(c.in), c.out) << static_cast<uint32_t>(c.in);
}

struct Messages : ::testing::Test {
  PLC* plc = nullptr;
  void SetUp() override {
    game::DefineSettings();
    engine::Time::Reset();
    plc = engine::GameObject::Create("Core")->AddComponent<PLC>();
    PLC::Create(1, "VIPER", 3);
    PLC::UpdatePlayer(1, 0, 0, 100, 100, {}, {});
    PLC::Create(2, "NOVA", 3);
    PLC::UpdatePlayer(2, 1, 1, 100, 100, {}, {});
    Match::Begin();
  }
  void TearDown() override { game::Shutdown(); }
  static Match& match() { return *Match::Current(); }
  static size_t Texts(const std::string& part) {
    size_t n = 0;
    for (const auto& c : engine::GUI::commands())
      if (c.kind == engine::DrawCommand::Kind::Text && c.text.find(part) != std::string::npos) ++n;
    return n;
  }
  static void Pass() {
    engine::GUI::BeginFrame();
    HUDMessage::_OnGUI();
    engine::GUI::EndFrame();
  }
};

TEST_F(Messages, ChatKeepsFifteenLinesAndHidesOldOnesUntilTheLineIsOpen) {
  for (int i = 0; i < 16; ++i) {
    engine::Time::time = static_cast<float>(i) * 0.1f;
    HUDMessage::AddChat(1, "line " + std::to_string(i), 0);
  }
  ASSERT_EQ(match().chat.size(), 15u);
  EXPECT_EQ(match().chat.front().msg, "line 1") << "the sixteenth line removes the oldest";
  EXPECT_EQ(match().chat.front().c, BaseColor::Red);
  HUDMessage::AddChat(7, "from nobody", 0);
  HUDMessage::AddChat(-1, "from nobody", 0);
  EXPECT_EQ(match().chat.size(), 15u) << "senders outside the roster are dropped";
  engine::Time::time = 5.0f;
  HUDMessage::AddChat(2, "fresh", 1);
  EXPECT_EQ(match().chat.back().c, BaseColor::Blue);
  engine::Time::time = 10.0f;  // the sixteen first lines are older than 8 s, "fresh" is 5 s old
  Pass();
  EXPECT_EQ(Texts(" : line"), 0u);
  // Chat text comes with its shadow: two texts a piece.
  EXPECT_EQ(Texts(" : fresh"), 2u);
  EXPECT_EQ(Texts(HUDMessage::sTeamChat), 2u);
  HUDMessage::SetChatEdit(true, 0);
  Pass();
  EXPECT_EQ(Texts(" : line"), 2 * 14u) << "every kept line shows while the line is open";
  HUDMessage::SetChatEdit(false, 0);
  HUDMessage::chatenable = 0;
  HUDMessage::AddChat(1, "muted", 0);
  EXPECT_NE(match().chat.back().msg, "muted");
}

TEST_F(Messages, ChatIsFilteredUnlessTheFilterIsOff) {
  HUDMessage::AddChat(1, "Shit happens", 0);
  EXPECT_EQ(match().chat.back().msg, "**** happens");
  HUDMessage::chatfilter = 0;
  HUDMessage::AddChat(1, "Shit happens", 0);
  EXPECT_EQ(match().chat.back().msg, "Shit happens");
}

TEST_F(Messages, KillFeedKeepsTenAndLetsOneExpiredLineGoPerPass) {
  for (int i = 0; i < 11; ++i) HUDMessage::AddDeath(1, 2, i);
  ASSERT_EQ(match().death.size(), 10u);
  EXPECT_EQ(match().death.front().wid, 1);
  EXPECT_EQ(match().death.front().aname, "<color=#ffbd76>VIPER</color>");
  EXPECT_EQ(match().death.front().vname, "<color=#76d0ff>NOVA</color>");
  HUDMessage::AddDeath(1, 9, 0);
  HUDMessage::AddDeath(9, 1, 0);
  EXPECT_EQ(match().death.size(), 10u) << "players outside the roster make no line";
  engine::Time::time = 7.0f;  // all ten expire together
  Pass();
  EXPECT_EQ(match().death.size(), 9u);
  Pass();
  EXPECT_EQ(match().death.size(), 8u);
  EXPECT_EQ(Texts("VIPER"), 8u);
  // A weapon id outside the catalogue draws its names and no icon.
  match().death.clear();
  HUDMessage::AddDeath(1, 2, 999);
  HUDMessage::AddDeath(1, 2, -3);
  Pass();
  EXPECT_EQ(Texts("NOVA"), 2u);
}

TEST_F(Messages, SkillNoticesByKind) {
  struct Case {
    int id, val;
    std::string msg;
    float iconAlpha;
  };
  const Case cases[] = {{0, 30, "+30 " + HUDMessage::sSkillAmmo, 1},
                        {1, 0, HUDMessage::sSkillScanner, 1},
                        {2, 25, "+25 " + HUDMessage::sSkillHealth, 1},
                        {7, 5, "", 0}};
  for (const Case& c : cases) {
    HUDMessage::AddSkill(c.id, c.val);
    EXPECT_EQ(match().skill.back().msg, c.msg) << c.id;
    EXPECT_EQ(match().skill.back().ci.a, c.iconAlpha) << c.id;
  }
  engine::Time::time = 5.0f;
  Pass();
  EXPECT_EQ(match().skill.size(), 3u) << "one expired notice leaves per pass";
}

}  // namespace

namespace {

// The typed chat line: Return sends it, and on a touch screen so does putting the on-screen
// keyboard away; closing it (Escape, the touch chat key) sends nothing, and an empty line is
// never sent.
TEST_F(Messages, TheChatLineSendsOnReturnOrAPutAwayKeyboardAndNeverWhenClosed) {
  engine::GameObject::Create("Main")->AddComponent<Client>();
  std::vector<testpeer::Bytes> sent;
  Client::onSend = [&](std::span<const uint8_t> m) { sent.emplace_back(m.begin(), m.end()); };
  enum class End { Return, KeyboardAway, Closed };
  struct Case {
    const char* typed;
    End end;
    const char* sends;  // null: nothing
  };
  const Case cases[] = {
      {"  hello   there ", End::KeyboardAway, "hello there"},
      {"gg <b>", End::Return, "gg b"},
      {"never", End::Closed, nullptr},
      {"   ", End::KeyboardAway, nullptr},
  };
  auto frame = [] {
    engine::Input::BeginFrame(1.0f / 60.0f);
    ++engine::Time::frameCount;
    Pass();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    sent.clear();
    engine::Input::Reset();
    HUDMessage::SetChatEdit(true, 0);
    frame();  // the frame it opened in
    engine::Input::QueueText(c.typed);
    frame();
    switch (c.end) {
      case End::Return: engine::Input::QueueKey(engine::KeyCode::Return, true); break;
      case End::KeyboardAway: engine::Input::QueueScreenKeyboardHidden(); break;
      case End::Closed: HUDMessage::SetChatEdit(false, 0); break;
    }
    frame();
    EXPECT_FALSE(HUDMessage::showchatedit) << "closed";
    // A keyboard put away later, with no line open, sends nothing either.
    engine::Input::QueueScreenKeyboardHidden();
    frame();
    if (c.sends) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(sent[0], testpeer::Encode(gamemsg::SendChat{0, c.sends}));
    } else {
      EXPECT_TRUE(sent.empty());
    }
  }
  Client::onSend = nullptr;
  engine::Input::Reset();
}

}  // namespace

/*
 * Keeps the game-server rows sent by the master server and draws them as a scrolling table with a
 * mode filter, a refresh control and a connect button. Refresh empties the table and asks for a
 * new list; the answer arrives later through recv_list, which builds the rows and hands them to
 * OnList. Drawing, pressing and connecting share currserver, an index into the unfiltered vector,
 * so the code here that empties the vector also sets it to -1. ConnectSelected copies the chosen
 * address into Client's static fields before GUIMain starts the connection.
 */
#include "game/menus/GUIServer.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Time.h"
#include "engine/gui/GUI.h"
#include "game/core/Console.h"
#include "game/state/Lang.h"
#include "game/gui/GUIM.h"
#include "game/hud/HUDScore.h"
#include "game/gui/TEX.h"
#include "game/menus/GUIMain.h"
#include "game/menus/GUITop.h"
#include "game/gui/MenuDraw.h"
#include "game/menus/Screens.h"
#include "game/net/Client.h"
#include "game/net/MasterClient.h"

using engine::GUI;
using menu::H;
using menu::S;
using menu::W;

// Members are initialised in the order the struct declares them, so gamemode must stay declared
// before mapname: it compares mapname_ before the string is moved away. Index 3 with 4 players on
// "map6" gives mode 1, "VOLTRANES SERVER #3" and "4/10".
ServerInfo::ServerInfo(int index_, std::string ip_, int port_, int players_, std::string mapname_)
    : index(index_),
      ip(std::move(ip_)),
      port(port_),
      players(players_),
      gamemode(mapname_ == "map6" || mapname_ == "map7" ? 1 : 0),
      mapname(std::move(mapname_)),
      servername("VOLTRANES SERVER #" + std::to_string(index_)),
      sPlayers(std::to_string(players_) + "/10") {}

void GUIServer::Awake() {
  cs = this;
  LoadLang();
}

void GUIServer::LoadLang() {
  sRefresh = Lang::GetString("_REFRESH");
  sBack = Lang::GetString("_BACK");
  sConnect = Lang::GetString("_CONNECT");
  for (int i = 0; i < 4; ++i) sGameMode[i] = Lang::GetString("_GAMEMODE" + std::to_string(i));
  sServerName = Lang::GetString("_SERVER_NAME");
  sServerMap = Lang::GetString("_SERVER_MAP");
  sServerMode = Lang::GetString("_SERVER_MODE");
  sServerPlayer = Lang::GetString("_SERVER_PLAYER");
  sQuick = Lang::GetString("_QUICK_MATCH");
}

// Opening and closing both drop the mode filter, while the rows and the selection stay as they
// were.
void GUIServer::SetActive(bool val) {
  show = val;
  gamemode = -1;
}

// Returns positions in `server`, not copies, so a press on a filtered row still selects the right
// server. With modes 0, 1, 0 and the filter at 0 the result is {0, 2}.
std::vector<int> GUIServer::Visible() const {
  std::vector<int> out;
  for (size_t i = 0; i < server.size(); ++i)
    if (gamemode == -1 || server[i].gamemode == gamemode) out.push_back(static_cast<int>(i));
  return out;
}

// A press at time 10 locks the control until 13; a call before that changes nothing and returns
// false. The selection goes with the rows, since its index would otherwise point into the next
// list.
bool GUIServer::Refresh() {
  if (engine::Time::time < timerefresh) return false;
  server.clear();
  currserver = -1;
  if (MasterClient::cs) MasterClient::cs->send_list();
  timerefresh = engine::Time::time + kRefreshLock;
  return true;
}

// The pointer leads into the vector, so it must not be kept across a refresh or a list message. An
// index of -1 or past the end gives null.
const ServerInfo* GUIServer::Selected() const {
  return currserver >= 0 && currserver < static_cast<int>(server.size()) ? &server[static_cast<size_t>(currserver)]
                                                                         : nullptr;
}

bool GUIServer::ConnectSelected() {
  const ServerInfo* s = Selected();
  if (!s) return false;
  Client::IP = s->ip;
  Client::PORT = s->port;
  HUDScore::servername = s->servername;  // the scoreboard names the server it was joined on
  Console::Log("CONNECTING " + std::to_string(s->port));
  GUIMain::Connect();
  return true;
}

// Compares the port alone; if two rows share it, the first in the list gives the name.
std::string GUIServer::NameOfPort(int port) {
  if (cs)
    for (const ServerInfo& s : cs->server)
      if (s.port == port) return s.servername;
  return "N/A";
}

// Without `clear` the rows go on the end, so the selected index keeps its meaning. The size check
// comes after the clearing and refuses a message whole: an oversized one that also clears leaves
// an empty list, while a total of exactly kMaxListRows is accepted.
void GUIServer::OnList(bool clear, std::vector<ServerInfo> rows) {
  if (clear) {
    server.clear();
    currserver = -1;
  }
  // A list that adds to the last one may not grow past what the screen holds.
  if (server.size() + rows.size() > mastermsg::kMaxListRows) {
    engine::Log("GUIServer - list refused: {} servers more than the {} shown", server.size() + rows.size(),
                mastermsg::kMaxListRows);
    return;
  }
  for (ServerInfo& r : rows) server.push_back(std::move(r));
}

// Other screens call this through `cs`, so they share this object's label and its backoffset, the
// arrow's animation state.
bool GUIServer::DrawBackButton() {
  return menu::BackButton(sBack, backoffset, {W() / 2 - S(440), H() - S(75), S(200), S(48)});
}

// Each way out after PushId needs its own PopId, including the early returns that follow a change
// of screen.
void GUIServer::OnGUI() {
  if (!show) return;
  GUI::PushId(engine::ControlKey::Of("GUIServer"));
  GUITop::DrawMenu();
  float w = W(), h = H();
  menu::Fill({0, h - S(80), w, S(80)}, {0.1f, 0.1f, 0.1f, 0.5f});
  if (DrawBackButton()) {
    Screens::Show(Screen::Main);
    GUI::PopId();
    return;
  }

  Rect table{w / 2 - S(440), S(110), S(600), h - S(250)};
  menu::Panel({table.x - S(8), table.y - S(8), S(616), table.height + S(16)});
  Rect header{table.x, table.y, S(600), S(36)};
  menu::Fill(header, {0, 0, 0, 0.85f});
  GUIM::DrawText({header.x, header.y, S(44), header.height}, "#", 4, BaseColor::Yellow, 0, 14, false);
  GUIM::DrawText({header.x + S(60), header.y, S(200), header.height}, sServerName, 3, BaseColor::Yellow, 0, 14, false);
  GUIM::DrawText({header.x + S(315), header.y, S(100), header.height}, sServerMap, 4, BaseColor::Yellow, 0, 14, false);
  GUIM::DrawText({header.x + S(415), header.y, S(103), header.height}, sServerMode, 4, BaseColor::Yellow, 0, 14, false);
  GUIM::DrawText({header.x + S(521), header.y, S(70), header.height}, sServerPlayer, 4, BaseColor::Yellow, 0, 14,
                 false);

  Rect view{table.x, table.y + S(44), S(600), table.height - S(44)};
  // These indices hold only while `server` is unchanged. Refresh, which empties it, is therefore
  // called further down, after the rows have been drawn.
  std::vector<int> rows = Visible();
  float contentH = S(56) * static_cast<float>(rows.size());
  scroll = GUIM::BeginScrollView(view, {0, scroll}, {0, 0, S(590), contentH}).y;
  for (size_t k = 0; k < rows.size(); ++k) {
    // Rows are 56 units apart and 50 tall, leaving a gap of 6; y counts from the top of the
    // scrolled content.
    Rect r{0, S(56) * static_cast<float>(k), S(590), S(50)};
    DrawServer(static_cast<int>(k), r, server[static_cast<size_t>(rows[k])], rows[k]);
  }
  GUIM::EndScrollView();
  if (rows.empty())
    GUIM::DrawText(view, server.empty() ? "..." : "-", 4, BaseColor::Gray, 0, 16, false);
  // Drag scrolling: the content follows the pointer one to one while held.
  listDrag.Update(view, contentH, scroll);

  // The right column: refresh, the mode filter, quick match, the map and connect.
  float x = w / 2 + S(170);
  Rect refresh{x, S(154), S(180), S(48)};
  float now = engine::Time::time;
  // While locked, the control shows the seconds left, such as "1.5" at time 11.5 with the lock
  // ending at 13. The HideButton result is ignored here, so a press does nothing.
  if (now < timerefresh) {
    char left[16];
    std::snprintf(left, sizeof left, "%.1f", static_cast<double>(timerefresh - now));
    menu::Fill(refresh, {0, 0, 0, 1});
    GUIM::DrawText(refresh, sRefresh + " " + left, 4, BaseColor::Gray, 0, 16, false);
    GUIM::HideButton(refresh);
  } else if (menu::PlainButton(refresh, sRefresh, 16)) {
    Refresh();
  }
  // Pressing the mode that is already active returns the filter to -1, showing both modes again.
  if (menu::PlainButton({x, S(214), S(180), S(48)}, sGameMode[0], 14, gamemode == 0))
    gamemode = gamemode == 0 ? -1 : 0;
  if (menu::PlainButton({x, S(274), S(180), S(48)}, sGameMode[1], 14, gamemode == 1))
    gamemode = gamemode == 1 ? -1 : 1;
  // Quick match: the master server's queues, which end in a lobby.
  // One orange action a screen: connect is this one's, so quick match is a plain button.
  if (menu::PlainButton({x + S(190), S(154), S(170), S(48)}, sQuick, 16, true)) {
    Screens::Show(Screen::Play);
    GUI::PopId();
    return;
  }

  // The selection does not depend on the filter, so the map panel and connect stay available even
  // when the filter hides the chosen row.
  if (const ServerInfo* s = Selected()) {
    DrawScreenMap(*s);
    if (menu::ActionButton({x, h - S(80), S(250), S(60)}, sConnect, 24)) ConnectSelected();
  }
  GUI::PopId();
}

// `i` is the place among the shown rows and gives the printed number; `index` is the place in
// `server` and gives the selection and the control key. Under a filter they differ: the second
// shown row may print 2 and select index 5.
void GUIServer::DrawServer(int i, const Rect& r, const ServerInfo& s, int index) {
  bool over = GUIM::Contains(r);
  bool selected = index == currserver;
  // The selected colour takes precedence over the hover colour.
  menu::Fill(r, selected ? glm::vec4(menu::kAccent.r, menu::kAccent.g, menu::kAccent.b, 0.35f)
                         : over ? menu::kRowHover : glm::vec4(1, 1, 1, 0.08f));
  Rect num{r.x + S(3), r.y + S(3), r.height - S(6), r.height - S(6)};
  menu::Fill(num, {0, 0, 0, 0.45f});
  GUIM::DrawText(num, std::to_string(i + 1), 4, BaseColor::White, 0, 16, false);
  GUIM::DrawText({r.x + S(60), r.y, r.width - S(182), r.height}, s.servername, 3,
                 s.players <= 0 ? BaseColor::White : BaseColor::Yellow, 0, 16, true);
  GUIM::DrawText({r.x + S(315), r.y, S(100), r.height}, s.mapname, 4, BaseColor::White, 0, 16, false);
  menu::Fill({r.x + S(415), r.y, S(103), r.height}, {0, 0, 0, 0.5f});
  GUIM::DrawText({r.x + S(415), r.y, S(103), r.height}, s.gamemode > 0 ? "KNIFE" : "TDM", 4, BaseColor::White, 0, 16,
                 false);
  menu::Fill({r.x + S(521), r.y, S(69), r.height}, {0, 0, 0, 0.5f});
  GUIM::DrawText({r.x + S(521), r.y, S(69), r.height}, s.sPlayers, 4, BaseColor::White, 0, 16, false);
  if (GUIM::HideButton(r, engine::ControlKey::Of(index))) currserver = index;
}

void GUIServer::DrawScreenMap(const ServerInfo& s) {
  float w = W(), h = H();
  // The panel ends 94 units above the bottom edge, 14 above the connect button, whose top is at
  // 80.
  Rect p{w / 2 + S(170), h - S(94) - S(250), S(360), S(250)};
  menu::Panel(p);
  GUIM::DrawText({p.x, p.y, p.width, S(50)}, s.servername, 4, BaseColor::White, 0, 20, true);
  Rect img{p.x, p.y + S(50), p.width, S(150)};
  if (engine::TexturePtr t = menu::Picture("Map/preview_" + s.mapname))
    menu::Image(img, t);
  else
    menu::Fill(img, {0, 0, 0, 0.35f});
  std::string upper = s.mapname;
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF, which a plain char can hold.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  GUIM::DrawText({p.x, p.y + S(200), p.width, S(50)}, (s.gamemode >= 1 ? sGameMode[1] : sGameMode[0]) + " - " + upper,
                 4, BaseColor::Yellow, 0, 20, true);
}

void GUIServer::ResetStatics() {
  cs = nullptr;
  show = false;
  gamemode = -1;
}

// ---------------------------------------------------------------- handlers of the master link

void GUIServer::recv_list(const mastermsg::RecvList& m) {
  // With no screen object the message is dropped.
  if (!cs) return;
  std::vector<ServerInfo> rows;
  for (const mastermsg::ListRow& r : m.rows) rows.emplace_back(r.index, r.ip, r.port, r.players, r.mapname);
  // A clear value other than 1 extends the present list.
  cs->OnList(m.clear == 1, std::move(rows));
}

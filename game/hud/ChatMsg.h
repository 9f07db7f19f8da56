// One chat line of the lobby: the sender's side and name, the message and the line as drawn.
#pragma once
#include <string>

struct ChatMsg {
  int team = 0;
  std::string playername;
  std::string msg;
  /// The name in the colour of the sender's side, a yellow " : ", then the message.
  std::string fmsg;

  ChatMsg() = default;
  ChatMsg(int team_, std::string playername_, std::string msg_)
      : team(team_), playername(std::move(playername_)), msg(std::move(msg_)) {
    fmsg = std::string("<color=") + (team != 0 ? "#06F" : "#F20") + ">" + playername + "</color><color=#FF0> : </color>" +
           msg;
  }
};

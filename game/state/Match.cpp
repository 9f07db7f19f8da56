#include "game/state/Match.h"

std::unique_ptr<Match> Match::current_;

Match& Match::Begin() {
  current_.reset();
  current_ = std::make_unique<Match>();
  return *current_;
}

void Match::End() { current_.reset(); }

void Match::AddChat(ChatData line) {
  chat.push_back(std::move(line));
  while (chat.size() > kChatLines) chat.pop_front();
}

void Match::AddDeath(DeathData line) {
  death.push_back(std::move(line));
  while (death.size() > kDeathLines) death.pop_front();
}

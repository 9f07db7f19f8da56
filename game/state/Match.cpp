/*
 * Appends chat and kill-feed lines and drops the oldest beyond each queue's limit.
 */
#include "game/state/Match.h"

void Match::AddChat(ChatData line) {
  chat.push_back(std::move(line));
  while (chat.size() > kChatLines) chat.pop_front();
}

void Match::AddDeath(DeathData line) {
  death.push_back(std::move(line));
  while (death.size() > kDeathLines) death.pop_front();
}

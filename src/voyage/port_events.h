#pragma once
// What may happen to the captain in a port, each event asked or told in the
// memo or the news: the rooms of the month call them at their places (the
// Hong Kong visit, the month's steps in port, the arrival, the port menu).
#include "core/game.h"

namespace kl {

// In Hong Kong until it is paid, and again once the port menu's one-in-ten
// roll has cleared the payment: Tin Wo asks a share of the cash for the
// temple, again until the key is Y or N.
void templeDonation(Game& g);
// In Hong Kong when the debt is large: Wu's threat in the news.
void debtThreat(Game& g);
// Every month in port: a ship's gun for sale, one time in four when the cash
// pays it.
void gunOffer(Game& g);
// Every month in port but Hong Kong, until the donation is paid: Man Chu's
// lieutenant calls the captain to Hong Kong, two times in ten.
void lieutenantVisit(Game& g);
// On arrival, one time in five (the draw is the arrival's): a larger ship for
// the cash.
void shipTradeOffer(Game& g);
// At the port menu one time in ten, which also makes the temple ask again:
// three times in ten a robbery of a share of the cash, else the police fine a
// ship with opium aboard and seize it.
void robberyOrPolice(Game& g);

}  // namespace kl

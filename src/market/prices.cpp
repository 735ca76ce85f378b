#include "market/prices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "core/number_text.h"
#include "screen/news_flash.h"
#include "screen/status_panel.h"

namespace kl {

namespace {

// Rows 1 to 7, each the four prices in goods order.
constexpr std::array<std::array<float, kGoodsCount>, 7> priceTable{{
    {15000, 1300, 150, 10},
    {16000, 1400, 160, 11},
    {14000, 1500, 100, 12},
    {13000, 1600, 110, 13},
    {12000, 1000, 120, 14},
    {10000, 1100, 130, 15},
    {11000, 1200, 140, 16},
}};

// A price as a change leaves it, kept within the numbers.
float keptPrice(double changed) {
  return static_cast<float>(
      std::clamp(changed, static_cast<double>(std::numeric_limits<float>::denorm_min()),
                 static_cast<double>(std::numeric_limits<float>::max())));
}

// The last `count` characters of the clock, read as a number.
float clockDigits(Game& g, std::size_t count) {
  // The clock text must have at least `count` characters, or the start position wraps round and
  // substr throws.
  const std::string clock = g.con.clockText();
  return textValue(std::string_view(clock).substr(clock.size() - count));
}

}  // namespace

void choosePrices(Game& g) {
  float digit = clockDigits(g, 1);
  // Clamped to 8, not 7: the digits 8 and 9 choose no row at all.
  if (digit < 1) digit = 1;
  // With 8 the old prices stay, last month's news and swing included, so changes can build up over
  // months. Digit 0 became 1, which gives row 1 two digits out of ten.
  if (digit > 8) digit = 8;
  setPriceRow(g, static_cast<int>(digit));
}

void setPriceRow(Game& g, int row) {
  if (row < 1 || row > 7) return;
  g.state.price = priceTable[static_cast<std::size_t>(row - 1)];
}

void rollNews(Game& g) {
  const float seconds = clockDigits(g, 2);
  // News comes only when the clock's last two digits read 0 to 5.
  if (seconds >= 6) return;
  const float location = g.state.location;
  if (location >= port::hongKong && location <= port::last) portNews(g, static_cast<int>(location));
  clearMemo(g);
}

void portNews(Game& g, int port) {
  GameState& s = g.state;
  // The texts name the port where the ship lies, which is the event's port.
  const std::string& name = portName(s, s.location);
  float& opiumPrice = s.price[opium];
  float& silkPrice = s.price[silk];
  float& armsPrice = s.price[arms];
  float& generalPrice = s.price[general];
  switch (port) {
    case 1:
      generalPrice = keptPrice(generalPrice * 10);
      s.newsText = "FAMINE IN SOUTH CHINA  !!  GENERAL CARGO PRICES HAVE RISEN SKY HIGH";
      break;
    case 2:
      opiumPrice = keptPrice(opiumPrice * 10);
      s.newsText = "A FIRE HAS SWEPT " + name +
                   "  !!  THE PRICE OF OPIUM HAS LEAPED BECAUSE OF HOSPITAL USE";
      break;
    case 3:
      silkPrice = keptPrice(silkPrice * 10);
      s.newsText =
          "THE " + name + " WHARVES HAVE BEEN BURNED BY REBEL SAMURAI  !!  ALL SILK WAS DESTROYED";
      break;
    case 4:
      silkPrice = keptPrice(silkPrice / 5);
      s.newsText = "A HONG KONG COMPANY HAS DUMPED SURPLUS SILK ON THE MARKET IN " + name;
      break;
    case 5:
      armsPrice = keptPrice(armsPrice * 10);
      s.newsText =
          "AGENTS FOR THE ASIAN REBELS ARE BUYING ARMS AT HIGH PRICES  !!  ARMS ARE SKY-HIGH HERE";
      break;
    case 6:
      opiumPrice = keptPrice(opiumPrice / 5);
      s.newsText =
          "A YANKEE CAPTAIN IS SELLING TURKISH OPIUM AT WELL BELOW THE BRITISH PRICE IN " + name;
      break;
    case 7:
      generalPrice = keptPrice(generalPrice / 10);
      s.newsText =
          "MALAYSIAN PIRATES HAVE FLOODED " + name + " WITH CHEAP GENERAL CARGO FROM THEIR LOOTING";
      break;
    default:
      return;
  }
  showNews(g);
}

void swingPrices(Game& g) {
  // One draw per good, in goods order, every time.
  for (Goods good : allGoods) {
    const float k = integerPart(g.con.random() * 3 + 1);
    float& p = g.state.price[good];
    // k times the price, halved; where the product alone passes the largest
    // number, its half is what counts.
    const float multiplied = k * p;
    p = std::isfinite(multiplied) ? keptPrice(multiplied * 0.5f)
                                  : keptPrice(static_cast<double>(k) * p * 0.5);
  }
}

}  // namespace kl

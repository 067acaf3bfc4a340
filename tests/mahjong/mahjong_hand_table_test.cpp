// Reads the hand table (tests/mahjong/data/hand_table.txt): every row sets up
// player 0 with the state builder and checks the evaluation, the waits or
// the win check against its expected columns, through the queries scripts use.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_options.h"
#include "mahjong/mahjong_waits.h"
#include "mahjong/mahjong_win_evaluation.h"
#include "tests/support/mahjong_notation.h"
#include "tests/support/mahjong_state_builder.h"

namespace qvrtest {
namespace {

// One table row. The check name picks the function that runs it, and line counts from 1 so that
// Where() lets a failing row be found in the text file.
struct HandRow {
  int line = 0;
  std::string check, tiles;
  std::map<std::string, std::string> situation, expected;
  std::string Where() const { return "hand_table.txt:" + std::to_string(line) + " " + tiles; }
};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "a=1 b c=x" -> {a:1, b:"", c:x}
std::map<std::string, std::string> Words(const std::string& text) {
  std::map<std::string, std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    const size_t equals = word.find('=');
    words[word.substr(0, equals)] = equals == std::string::npos ? "" : word.substr(equals + 1);
  }
  return words;
}

std::vector<HandRow> ReadHandTable() {
  std::ifstream in(std::string(QVR_SOURCE_DIR) + "/tests/mahjong/data/hand_table.txt");
  std::vector<HandRow> rows;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    std::vector<std::string> columns;
    std::istringstream split(line);
    // getline() yields no piece after a final bar, so "a|b|c|" has three columns and is reported;
    // one blank after that bar makes the fourth, empty column.
    for (std::string column; std::getline(split, column, '|');) columns.push_back(Trim(column));
    if (columns.size() != 4) {
      ADD_FAILURE() << "hand_table.txt:" << number << " needs four columns";
      continue;
    }
    HandRow row;
    row.line = number;
    row.check = columns[0];
    row.tiles = columns[1];
    row.situation = Words(columns[2]);
    row.expected = Words(columns[3]);
    rows.push_back(row);
  }
  return rows;
}

// The fallback serves only an absent key. A key with an empty or non-numeric value makes stoi()
// throw.
int Number(const std::map<std::string, std::string>& words, const std::string& key, int fallback) {
  const auto found = words.find(key);
  return found == words.end() ? fallback : std::stoi(found->second);
}

bool Has(const std::map<std::string, std::string>& words, const std::string& key) { return words.count(key) > 0; }

// Drops empty parts, so an empty value gives an empty list: this is how a row says it expects no
// items, waits or options.
std::vector<std::string> CommaList(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<uint32_t> HexList(const std::string& text) {
  std::vector<uint32_t> words;
  for (const std::string& word : CommaList(text)) words.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
  return words;
}

// Player 0 holds the row's hand in the row's situation.
void BuildRow(const HandRow& row, qnMahjongGame& game) {
  const auto& s = row.situation;
  const int seat = Number(s, "seat", 1);
  MahjongStateBuilder builder(4);
  // Seats count from the dealer, so seat 0 is the dealer and seat=3 needs player 1 to deal: (4 -
  // 3) % 4 = 1. The default seat 1 puts the deal with player 3.
  builder.Dealer((4 - seat) % 4).RoundWind(Number(s, "round", 0)).Hand(0, row.tiles).TilesLeft(Number(s, "left", 50));
  if (Has(s, "own")) builder.Discards(0, s.at("own"));
  if (Has(s, "dora")) {
    std::string ura = Has(s, "ura") ? s.at("ura") : "";
    // A row that names no tiles beneath gets one 7z for each indicator, which keeps both lists
    // equally long: two indicators give "77z". An ura word without dora has no effect.
    if (ura.empty()) ura = std::string(MahjongTiles(s.at("dora")).size(), '7') + "z";
    builder.Indicators(s.at("dora"), ura);
  }
  builder.BonusHan(0, Number(s, "bonus", 0)).Points(0, Number(s, "points", 25000));
  const bool double_ready = Has(s, "doubleready");
  // Each flag is written as 0 or 1, not only when set, because the builder can leave a flag at 1
  // by itself, as it does for first_turn_win. A doubleready row sets the plain ready flag too.
  builder.Flag(0, &qnMahjongPlayer::ready, Has(s, "ready") || double_ready)
      .Flag(0, &qnMahjongPlayer::first_turn_ready, double_ready)
      .Flag(0, &qnMahjongPlayer::one_shot, Has(s, "oneshot"))
      .Flag(0, &qnMahjongPlayer::self_drawn, Has(s, "tsumo"))
      .Flag(0, &qnMahjongPlayer::replacement_draw, Has(s, "rinshan"))
      .Flag(0, &qnMahjongPlayer::quad_robbed, Has(s, "chankan"))
      .Flag(0, &qnMahjongPlayer::first_draw_win, Has(s, "firstdraw"))
      .Flag(0, &qnMahjongPlayer::first_turn_win, Has(s, "firstturn"));
  builder.Build(game);
}

// Takes the arguments by value because MahjongQuery() replaces them with the answer. The return
// code is dropped, so callers judge by the answer alone.
std::vector<int32_t> Query(qnMahjongGame& game, int32_t code, std::vector<int32_t> values) {
  qn::MahjongQuery(game, code, values);
  return values;
}

void CheckWinRow(const HandRow& row) {
  qnMahjongGame game;
  BuildRow(row, game);
  const auto& e = row.expected;
  std::vector<int32_t> items;
  for (const std::string& item : CommaList(e.at("items"))) {
    const size_t colon = item.find(':');
    // An item "3:2" becomes MakeItem(3, 2). The lists are compared as vectors, so the table must
    // name the items in the order the query gives them.
    items.push_back(
        static_cast<int32_t>(qn::MakeItem(std::stoi(item.substr(0, colon)), std::stoi(item.substr(colon + 1)))));
  }
  const int points = Number(e, "T", -1);
  EXPECT_EQ(Query(game, 15, {0}), items) << row.Where();
  const std::vector<int32_t> score = Query(game, 16, {0});
  ASSERT_FALSE(score.empty()) << row.Where();
  EXPECT_EQ(score[0], points) << row.Where();
  qn::WinResult result;
  qn::EvaluateWin(qn::MakeWinContext(game, 0), result);
  if (Has(e, "fu")) {
    const std::string fu = e.at("fu");
    // "32/40" means 32 minipoints, rounded to 40. With no slash, find() gives npos and npos + 1
    // wraps to 0, so "25" stands for both numbers.
    EXPECT_EQ(result.minipoints, std::stoi(fu.substr(0, fu.find('/')))) << row.Where();
    EXPECT_EQ(result.rounded_minipoints, std::stoi(fu.substr(fu.find('/') + 1))) << row.Where();
  }
  // A hand with points must answer query 16 with five values, asserted before they are indexed.
  // For T=0 only the first value is compared.
  if (points > 0) {
    ASSERT_EQ(score.size(), 5u) << row.Where();
    if (Has(e, "fu")) {
      EXPECT_EQ(score[1], result.rounded_minipoints == 0 ? 25 : result.rounded_minipoints) << row.Where();
    }
    EXPECT_EQ(score[2], Number(e, "han", 0)) << row.Where();
    EXPECT_EQ(score[3], Number(e, "level", 0)) << row.Where();
    EXPECT_EQ(score[4], Number(e, "mult", 0)) << row.Where();
  }
  if (Has(e, "decomp")) {
    std::vector<int32_t> words;
    for (uint32_t word : HexList(e.at("decomp"))) words.push_back(static_cast<int32_t>(word));
    EXPECT_EQ(Query(game, 32, {}), words) << row.Where();
  }
}

void CheckWaitsRow(const HandRow& row) {
  qnMahjongGame game;
  BuildRow(row, game);
  std::vector<int> expected;
  for (const std::string& kind : CommaList(row.expected.at("waits"))) expected.push_back(MahjongKinds(kind)[0]);
  EXPECT_EQ(qn::WaitingKinds(qn::MakeWinContext(game, 0)), expected) << row.Where();
  // Query 14 answers -1 for a waiting hand and 0 for one without waits.
  EXPECT_EQ(Query(game, 14, {0}), std::vector<int32_t>{expected.empty() ? 0 : -1}) << row.Where();
}

void CheckDiscardRow(const HandRow& row) {
  qnMahjongGame game;
  BuildRow(row, game);
  // Parsed apart from the hand, a plain tile gets the highest copy number even if the hand holds
  // that copy: 1m is 0x003 in both.
  const uint32_t tile = MahjongTiles(row.situation.at("tile"))[0];
  EXPECT_EQ(static_cast<int>(qn::CheckDiscardWin(game, 0, tile)), Number(row.expected, "result", 99)) << row.Where();
}

void CheckOptions(const HandRow& row, const qnMahjongPlayer& player) {
  const std::vector<uint32_t> expected = HexList(row.expected.at("options"));
  EXPECT_EQ(player.options, expected) << row.Where();
  EXPECT_EQ(player.unfiltered_options, expected) << row.Where();
  uint32_t kinds = 0;
  // The kinds are the upper 16 bits of the option words: 0x12101 and 0x1000400 together give
  // 0x1010000. A kinds word in the row replaces this value where option_kinds is expected to
  // differ.
  for (uint32_t option : expected) kinds |= option & 0xffff0000u;
  if (Has(row.expected, "kinds")) kinds = HexList(row.expected.at("kinds"))[0];
  EXPECT_EQ(player.option_kinds, kinds) << row.Where();
}

void CheckClaimRow(const HandRow& row) {
  qnMahjongGame game;
  BuildRow(row, game);
  const uint32_t tile = MahjongTiles(row.situation.at("tile"))[0];
  qn::ComputeDiscardOptions(game, 0, Number(row.situation, "from", 3), tile, !Has(row.situation, "nocalls"));
  CheckOptions(row, game.players[0]);
}

void CheckTurnRow(const HandRow& row) {
  qnMahjongGame game;
  BuildRow(row, game);
  qn::ComputeOwnTurnOptions(game, 0);
  CheckOptions(row, game.players[0]);
}

TEST(MahjongHandTable, EveryRowGivesItsExpectedColumns) {
  const std::vector<HandRow> rows = ReadHandTable();
  // Guards against a missing or cut table, with which the loop would pass having checked little or
  // nothing.
  ASSERT_GT(rows.size(), 50u);
  for (const HandRow& row : rows) {
    if (row.check == "win") {
      CheckWinRow(row);
    } else if (row.check == "waits") {
      CheckWaitsRow(row);
    } else if (row.check == "discard") {
      CheckDiscardRow(row);
    } else if (row.check == "claim") {
      CheckClaimRow(row);
    } else if (row.check == "turn") {
      CheckTurnRow(row);
    } else {
      ADD_FAILURE() << row.Where() << ": unknown check " << row.check;
    }
  }
}

}  // namespace
}  // namespace qvrtest

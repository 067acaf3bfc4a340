// Any bytes as a script's calls into a fresh mahjong game: commands, queries,
// shuffles, dice, deal arrangements, hands taken from the walls, the
// players' options, the computer players' choices and the abilities, and
// runs of the hand's state machine (polls answered with any of its
// commands), with arbitrary values, for a bounded number of calls. No call may read or write beside the record, and the
// record's counts must stay within their lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mahjong/mahjong_abilities.h"
#include "mahjong/mahjong_arrangements.h"
#include "mahjong/mahjong_computer_player.h"
#include "mahjong/mahjong_entry.h"
#include "mahjong/mahjong_game.h"
#include "mahjong/mahjong_options.h"
#include "mahjong/mahjong_shuffle.h"

namespace {

constexpr int kMaxCalls = 256;
constexpr size_t kMaxValues = 6;
constexpr int kMaxPollsPerRun = 96;
// The states the state machine keeps to come back to never pile up.
constexpr size_t kMaxStateStack = 64;

struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool Empty() const { return at >= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int32_t Word() {
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(word);
  }
  // Small values most of the time, so that indexes land near their ranges.
  int32_t Value() {
    const uint8_t form = Byte();
    if (form & 0x80) return Word();
    return static_cast<int32_t>(form & 0x3f) - 8;
  }
};

void CheckRecord(const qnMahjongGame& game) {
  const int n = qn::PlayerCount(game);
  if (n != 2 && n != 4) std::abort();
  if (game.dealer < 0 || game.dealer >= n) std::abort();
  for (int p = 0; p < qn::kMaxPlayers; ++p) {
    const qnMahjongPlayer& player = game.players[p];
    if (player.hand_count < 0 || player.hand_count > qn::kMaxHandTiles) std::abort();
    if (player.meld_count < 0 || player.meld_count > qn::kMaxMelds) std::abort();
    if (game.discards[p].count < 0 || game.discards[p].count > qn::kMaxDiscards) std::abort();
  }
  if (game.state_stack.size() > kMaxStateStack) std::abort();
  if (game.current_player < 0 || game.current_player >= qn::kMaxPlayers) std::abort();
  for (int e = 0; e < qn::kDrawOrderEntries; ++e) {
    if (game.draw_order[e] < 1 || game.draw_order[e] >= qn::kTileCount) std::abort();
  }
}

// A run of polls from a started game; after each poll one of the hand's
// commands (10003-10014) with values from the input, or the answers a
// script gives: the shuffle, dice and the computer player's discard.
void PlayRun(qnMahjongGame& game, ByteReader& in) {
  std::vector<int32_t> setup = {0, in.Byte() & 1 ? 2 : 4, 1, in.Value(), 2, in.Value(), 4, 1, in.Byte() % 24};
  std::vector<int32_t> start = setup;
  if (game.next_state == 0 || (in.Byte() & 3) == 0) {
    qn::MahjongCommand(game, 10001, setup);
    qn::MahjongCommand(game, 10002, start);
  }
  const int polls = 1 + in.Byte() % kMaxPollsPerRun;
  for (int poll = 0; poll < polls; ++poll) {
    std::vector<int32_t> event;
    qn::MahjongQuery(game, 0, event);
    if (event.size() > 64) std::abort();
    const uint8_t answer = in.Byte();
    std::vector<int32_t> values;
    if (answer < 128) {
      values = {1 + answer % 6, 1 + (answer / 6) % 6};
      const int32_t code = event.empty() ? 10003 : event[0];
      if (code == 10003 || code == 10004) {
        qn::MahjongCommand(game, code, values);
      } else if (code == 20043) {
        std::vector<int32_t> choice = {game.current_player};
        qn::MahjongQuery(game, 26, choice);
        qn::MahjongCommand(game, 10006, choice);
      }
    } else {
      values.resize(in.Byte() % (kMaxValues + 1));
      for (int32_t& value : values) value = in.Value();
      qn::MahjongCommand(game, 10003 + answer % 12, values);
    }
    CheckRecord(game);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader in{data, size};
  qnMahjongGame game;
  game.random.Seed(in.Word() & 0xffff);
  for (int call = 0; call < kMaxCalls && !in.Empty(); ++call) {
    const uint8_t op = in.Byte();
    std::vector<int32_t> values(in.Byte() % (kMaxValues + 1));
    for (int32_t& value : values) value = in.Value();
    switch (op % 12) {
      case 0: {
        const int32_t code = static_cast<int32_t>(in.Byte() % 40) - 2;
        const int result = qn::MahjongQuery(game, code, values);
        if (result != 0 && result != 1) std::abort();
        if (values.size() > qn::kTileCount) std::abort();
        break;
      }
      case 1: {
        const int result = qn::MahjongCommand(game, 10000 + in.Byte() % 20, values);
        if (result != 0 && result != 1) std::abort();
        break;
      }
      case 2: qn::ShuffleWalls(game); break;
      case 3: qn::FillDrawOrder(game, in.Value(), in.Value()); break;
      case 4: {
        const int32_t type = in.Value(), player = in.Value(), value = in.Value();
        qn::ArrangeDeal(game, type, player, value);
        break;
      }
      case 5: qn::ArrangeComputerPlayers(game); break;
      case 6: {
        // A hand of wall tiles and melds made of the tiles after them.
        qnMahjongPlayer& player = game.players[in.Byte() % qn::kMaxPlayers];
        const int side = in.Byte() % qn::kWallSides;
        player.hand_count = in.Byte() % (qn::kMaxHandTiles + 1);
        for (int i = 0; i < player.hand_count; ++i) player.hand[i] = game.walls[side].tiles[i];
        player.meld_count = in.Byte() % (qn::kMaxMelds + 1);
        for (int m = 0; m < player.meld_count; ++m) {
          player.melds[m].count = 3 + in.Byte() % 2;
          player.melds[m].kind = static_cast<uint32_t>(in.Value());
          for (int t = 0; t < 4; ++t) player.melds[m].tiles[t] = game.walls[(side + 1) % 4].tiles[m * 4 + t];
        }
        break;
      }
      case 7: {
        const int32_t player = in.Value(), discarder = in.Value();
        qn::ComputeDiscardOptions(game, player, discarder, static_cast<uint32_t>(in.Value()), in.Byte() & 1);
        break;
      }
      case 8: qn::ComputeOwnTurnOptions(game, in.Value()); break;
      case 9: {
        const int32_t player = in.Value();
        qn::ChooseClaim(game, player, static_cast<uint32_t>(in.Value()));
        qn::ChooseOwnTurnAction(game, player);
        const int index = qn::ChooseDiscard(game, player);
        if (qn::IsPlayer(game, player) && index >= qn::kMaxHandTiles) std::abort();
        qn::ChooseAbilityClaim(game, player, {static_cast<uint32_t>(in.Value()), static_cast<uint32_t>(in.Value())});
        break;
      }
      case 11: PlayRun(game, in); break;
      default: {
        const int32_t player = in.Value();
        qn::ArmAbility(game, player, in.Value());
        qn::CheckTurnStartAbilities(game, player);
        qn::CheckBeforeDrawAbility(game, player);
        qn::CheckAfterWinAbility(game, player, in.Value(), in.Value());
        qn::CheckReadyAbility(game, player);
        qn::CheckQuadAbility(game, player);
        qn::ApplyAnnouncedAbilities(game, player);
        qn::FixDrawOnAWait(game, player, in.Value());
        qn::TurnUpQuadIndicator(game, player, in.Value() & 0x3f);
        qn::DisarmAbilities(game, player);
        break;
      }
    }
    CheckRecord(game);
  }
  return 0;
}

/*
 * Keeps one row per event kind: how it is relayed, which fields travel, its queue, lifetime and
 * applier, and, for the kinds machines send, who may send it, where it names its seat, its check,
 * its effect rank, its apply function and its request shape. Lookup arrays by kind, relay code and
 * arrival kind are filled from the table at compile time. The effect apply order and the turn
 * engine's rows are built once, at first use. CarriedRecord cuts a full record down to what its
 * kind carries, as a relay would.
 */
#include "rules/EventKinds.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "rules/EffectAppliers.h"

namespace {

using C = EvCarry;
using Q = EvQueue;
using A = EvApplier;
using S = EvScope;
// The lifetime most rows give their records; only the build-and-start row takes 60 instead.
constexpr int kL = 30;
// The other lifetime rows take, among them deal and begin, game start, use hand card, end turn,
// gain curse, the hand reveals, notices, the answers that are held and the seats asked.
constexpr int kH = kHeldLifetime;

// Request shapes: players in Value[i] (P0..P2), then the Value index of a slot,
// a serial and a card id, and the text.
constexpr std::uint8_t P0 = 1, P1 = 2, P2 = 4;
// Shorthands for a request's text: a zero-terminated string (message strip, blocking message, log
// line, notice), or a byte list naming its player (the two rows whose seat is text byte 4).
constexpr EvText kZeroText = EvText::ZeroTerminated;
constexpr EvText kBytePlayer = EvText::BytePlayer;
// The open upper end of a Ranged bound: 0 to kAny admits any non-negative value, as keep, recall
// and kept card to discard use.
constexpr int kAny = 0x7fffffff;

// Builds a request shape. players is a mask of the Value indices that hold a player (P0 for
// Value[0], P1 for Value[1], P2 for Value[2]). slot, serial and cardId give the Value index
// holding each, or -1 for none. Example: buy's R(P0, 1) has a player in Value[0] and a supply slot
// in Value[1]; use hand card's R(P0, -1, 1) has a serial in Value[1].
constexpr EvRequestShape R(std::uint8_t players = 0, int slot = -1, int serial = -1, int cardId = -1,
                           EvText text = EvText::Any) {
    EvRequestShape s;
    s.known = true;
    s.playerMask = players;
    // The indices are narrowed to int8_t; every index the table passes is below 32.
    s.slot = static_cast<std::int8_t>(slot);
    s.serial = static_cast<std::int8_t>(serial);
    s.cardId = static_cast<std::int8_t>(cardId);
    s.text = text;
    return s;
}
// Adds a lo..hi bound on Value[index]. A shape holds two: r1 is filled while its index is still
// negative, and r2 after that. Example: keep's Ranged(Ranged(R(), 0, 0, kAny), 1, 0, kAny) bounds
// Value[0] in r1 and Value[1] in r2. A third call would overwrite r2.
constexpr EvRequestShape Ranged(EvRequestShape s, int index, int lo, int hi) {
    EvValueRange r;
    r.index = static_cast<std::int8_t>(index);
    r.lo = lo;
    r.hi = hi;
    if (s.r1.index < 0)
        s.r1 = r;
    else
        s.r2 = r;
    return s;
}
// Marks Value[25] as a player, for the defence answer row. That row also names its seat at index
// 25, and its check reads the seat from there.
constexpr EvRequestShape Value25Player(EvRequestShape s) {
    s.value25Player = true;
    return s;
}

// kind, name, relay code, arrival kind, carry, queue, lifetime, applier, flags,
// then for the kinds machines send: who may send it, where it names its seat,
// its check against the live game, and for the card effects' records their
// place in the order the effect applier compares the queue's front with and
// the function that applies them.
// A relayed request K arrives at the other machines as packet kind K + 80.
constexpr EventKindInfo kTable[] = {
    {1, "go to game scene", -1, -1, C::None, Q::Main, kL, A::App, EVFLAG::LOCAL_ONLY},
    {2, "back to title", -1, -1, C::None, Q::Main, kL, A::App, EVFLAG::LOCAL_ONLY},
    {4, "go to campaign", -1, -1, C::None, Q::Main, kL, A::App, EVFLAG::LOCAL_ONLY},
    {5, "campaign to title", -1, -1, C::None, Q::Main, kL, A::App, EVFLAG::LOCAL_ONLY},
    {6, "quit", -1, -1, C::None, Q::Main, kL, A::App, EVFLAG::LOCAL_ONLY},
    {7, "abort modal loops", -1, -1, C::None, Q::Main, kL, A::Modal, EVFLAG::LOCAL_ONLY},
    {8, "create lobby", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {9, "lobby created", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {11, "join highlighted room", -1, -1, C::None, Q::Main, kL, A::App, EVFLAG::LOCAL_ONLY},
    {12, "apply supply set", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {13, "put card into market slot", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {14, "build supply and start", -1, -1, C::None, Q::Main, 60, A::Battle, EVFLAG::LOCAL_ONLY},
    {16, "deal and begin", -1, 85, C::All, Q::Main, kH, A::Battle, EVFLAG::HOST_ORIGINATED},
    {17, "game id", -1, 86, C::Text, Q::Main, kL, A::World, EVFLAG::HOST_ORIGINATED},
    {18, "result notice", -1, 87, C::V, Q::Main, kH, A::GameEnd, EVFLAG::HOST_ORIGINATED},
    {19, "campaign", -1, -1, C::None, Q::Main, kL, A::Campaign, EVFLAG::LOCAL_ONLY},
    {20, "drop kicked user", -1, -1, C::None, Q::Main, kL, A::World, EVFLAG::LOCAL_ONLY},
    {22, "results without data", -1, -1, C::None, Q::Main, kL, A::GameEnd, EVFLAG::LOCAL_ONLY},
    {24, "game start", -1, 83, C::TextAll, Q::Main, kH, A::World, EVFLAG::HOST_ORIGINATED},
    {25, "use hand card", 10, 90, C::V, Q::Main, kH, A::Battle, 0, S::Turn, 0, evcheck::UseHandCard, 0, apply::UseHandCard, R(P0, -1, 1)},
    {26, "use card from pile", 11, 91, C::V, Q::Main, kH, A::Battle, 0, S::Turn, 0, evcheck::UseOtherCard, 0, apply::UseOtherCard, R(P0)},
    {27, "buy", 12, 92, C::All, Q::Main, kL, A::Battle, 0, S::Turn, 0, evcheck::Buy, 0, apply::Buy, R(P0, 1)},
    {28, "clean-up", 13, 93, C::None, Q::Main, kL, A::Battle, 0, S::Turn, EVSEAT::CURRENT, nullptr, 0, apply::Cleanup, R()},
    {29, "keep", 14, 94, C::V01, Q::Main, kL, A::Battle, 0, S::Turn, EVSEAT::CURRENT, nullptr, 0, apply::Keep, Ranged(Ranged(R(), 0, 0, kAny), 1, 0, kAny)},
    {30, "recall", 15, 95, C::V01, Q::Main, kL, A::Battle, 0, S::Turn, 1, nullptr, 0, apply::Recall, Ranged(R(P1), 0, 0, kAny)},
    {31, "end phase", 16, 96, C::V01, Q::Main, kL, A::Battle, 0, S::Turn, 1, nullptr, 0, apply::EndPhase, Ranged(R(P1), 0, 0, 4)},
    // Value[2] of the end of a turn carries the sender's world checksum.
    {32, "end turn", 17, 97, C::All, Q::Main, kH, A::Battle, 0, S::Turn, 0, evcheck::EndTurn, 0, apply::EndTurn, Ranged(R(P0), 1, 0, 2)},
    {33, "game end", 18, 98, C::V0, Q::Main, kL, A::Battle, 0, S::Turn, EVSEAT::CURRENT, evcheck::GameEnd, 0, apply::GameEnd, R(P0)},
    {35, "message strip text", 19, 99, C::Text, Q::Main, kL, A::Effect, 0, S::Shown, EVSEAT::CURRENT, nullptr, 39, apply::MsgStrip, R(0, -1, -1, -1, kZeroText)},
    {36, "blocking message", 20, 100, C::Text, Q::Main, kL, A::Effect, 0, S::Local, EVSEAT::CURRENT, nullptr, 40, apply::BlockingMessage, R(0, -1, -1, -1, kZeroText)},
    {37, "card animation", 21, 101, C::All, Q::Main, kL, A::Effect, 0, S::Local, EVSEAT::CURRENT, nullptr, 41, apply::CardAnimation, R()},
    {38, "end strip hold", 22, 102, C::None, Q::Main, kL, A::Effect, 0, S::Local, EVSEAT::CURRENT, nullptr, 42, apply::StripHoldEnd, R()},
    {39, "action log line", 23, 103, C::TextAll, Q::Main, kL, A::Effect, 0, S::Shown, EVSEAT::CURRENT, nullptr, 43, apply::LogLine, R(0, -1, -1, -1, kZeroText)},
    {41, "draw", 25, 105, C::V01, Q::Main, kL, A::Effect, EVFLAG::DELAY_BY_V2, S::Effect, 0, evcheck::Draw, 1, apply::Draw, R(P0)},
    {42, "coins", 26, 106, C::V01, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::Coin, 2, apply::Coin, R(P0)},
    {43, "links", 27, 107, C::V01, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::Link, 3, apply::Link, R(P0)},
    {44, "tax slot", 28, 108, C::V01, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::Slot, 4, apply::Tax, R(P0, 1)},
    {45, "gain to hand", 29, 109, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::Slot, 5, apply::GainFromSlot, R(P0, 1)},
    {46, "gain under deck", 30, 110, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::Slot, 6, apply::GainFromSlot, R(P0, 1)},
    {47, "discard to hand", 31, 111, C::V01, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 7, apply::DiscardToHandOrDeck, R(P0, -1, 1)},
    {48, "discard under deck", 32, 112, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 8, apply::DiscardToHandOrDeck, R(P0, -1, 1)},
    {49, "gain curse", 33, 113, C::V01, Q::Main, kH, A::Effect, 0, S::Reaction, 0, nullptr, 9, apply::GainCurse, R(P0)},
    {50, "gain market top", 34, 114, C::V0, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 10, apply::GainMarketTop, R(P0)},
    {51, "counter", 35, 115, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::Counter, 11, apply::Counter, R(P0)},
    {52, "card state bits", 36, 116, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 12, apply::CardState, R(P0)},
    {53, "draw known", 37, 117, C::V0, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 13, apply::DrawKnown, R(P0)},
    {54, "buy from player", 38, 118, C::All, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::BuyFromPlayer, 14, apply::BuyFromPlayer, R(P0 | P1, -1, 2)},
    {55, "hand card to discard", 39, 119, C::V01, Q::Main, kL, A::Effect, 0, S::Reaction, 0, nullptr, 15, apply::HandToDiscard, R(P0, -1, 1)},
    {56, "flagged hand cards to discard", 40, 120, C::TextAll, Q::Main, kL, A::Effect, EVFLAG::BYTE_LIST, S::Effect, EVSEAT::TEXT_BYTE4, nullptr, 16, apply::HandFlagsToDiscard, R(0, -1, -1, -1, kBytePlayer)},
    {57, "forced choice request", 68, 148, C::V01, Q::Main, kL, A::Attack, EVFLAG::HOST_ORIGINATED, S::Local, EVSEAT::CURRENT, nullptr, 0, nullptr, Ranged(R(P0), 1, 1, 3)},
    {58, "forced choice done", 69, 149, C::V01, Q::Main, kH, A::Attack, 0, S::Answer, 0, evcheck::Choice, 0, nullptr, R(P0)},
    {59, "purge", 41, 121, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 17, apply::RemoveCard, R(P0, -1, 1)},
    {60, "reserved 60", 42, 122, C::V, Q::Main, kL, A::Attack, 0, S::Local, 0, nullptr, 0, nullptr, R(P0)},
    {61, "market top to exile", 43, 123, C::V0, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 18, apply::MarketTopToExile, R(P0)},
    {62, "cards to deck top", 45, 125, C::TextAll, Q::Main, kL, A::Effect, EVFLAG::BYTE_LIST, S::Reaction, EVSEAT::TEXT_BYTE4, nullptr, 21, apply::CardsToDeckTop, R(0, -1, -1, -1, kBytePlayer)},
    {63, "card to deck top", 44, 124, C::V, Q::Main, kL, A::Effect, 0, S::Reaction, 0, nullptr, 20, apply::CardToDeckTop, R(P0, -1, 1)},
    {64, "kept card to discard", 46, 126, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 2, nullptr, 22, apply::KeptToDiscard, Ranged(R(P0 | P2), 1, 0, kAny)},
    {65, "domain card to discard", 47, 127, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 23, apply::DomainToDiscard, R(P0, -1, 1)},
    {66, "deck card to discard", 48, 128, C::V01, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 24, apply::DeckAtToDiscard, R(P0)},
    {67, "deck tops to discard", 49, 129, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 25, apply::DeckTopsToDiscard, R(P0)},
    {68, "remove from game", 50, 130, C::V01, Q::Main, kL, A::Effect, 0, S::Reaction, 0, nullptr, 19, apply::RemoveCard, R(P0, -1, 1)},
    {69, "reveal deck top", 51, 131, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 28, apply::RevealDeckTop, R(P0)},
    {70, "reveal every deck top", 52, 132, C::None, Q::Main, kL, A::Effect, 0, S::Local, EVSEAT::CURRENT, nullptr, 29, apply::RevealAllDeckTops, R()},
    {71, "hide deck top", 53, 133, C::V01, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 30, apply::HideDeckTop, R(P0)},
    {72, "reveal hand", 54, 134, C::V0, Q::Main, kH, A::Effect, 0, S::Reaction, 0, nullptr, 31, apply::RevealHand, R(P0)},
    {73, "reveal hand card", 55, 135, C::V, Q::Main, kH, A::Effect, 0, S::Reaction, 0, nullptr, 32, apply::RevealHandCard, R(P0, -1, -1, 1)},
    {74, "notice", 56, 136, C::TextAll, Q::Main, kH, A::Effect, 0, S::Shown, EVSEAT::CURRENT, nullptr, 33, apply::Notice, R(P0, -1, -1, -1, kZeroText)},
    {75, "archer reveal", 57, 137, C::TextAll, Q::Main, kH, A::Effect, EVFLAG::BYTE_LIST, S::Shown, EVSEAT::CURRENT, nullptr, 34, apply::ArcherReveal, R()},
    {76, "shuffle discard into deck", 58, 138, C::V0, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 37, apply::ShuffleDiscardIn, R(P0)},
    {77, "curse reveal request", 59, 139, C::V0, Q::Main, kL, A::Attack, EVFLAG::HOST_ORIGINATED, S::Local, EVSEAT::CURRENT, nullptr, 0, nullptr, R(P0)},
    {78, "curse reveal answer", 60, 140, C::V01, Q::Main, kH, A::Attack, 0, S::Answer, 0, evcheck::Choice, 0, nullptr, R(P0)},
    {79, "show card", 61, 141, C::V, Q::Main, kL, A::Effect, 0, S::Local, 0, nullptr, 35, apply::ShowCard, R(P0, -1, 1)},
    {80, "defence answer", 67, 142, C::DefenceAnswer, Q::Main, kL, A::Effect, EVFLAG::HOST_ORIGINATED | EVFLAG::BYTE_LIST, S::Answer, 25, evcheck::DefenceAnswer, 36, apply::DefenceAnswer, Value25Player(R())},
    {81, "ability flags", 64, 144, C::V01, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 26, apply::AbilityFlags, R(P0)},
    {82, "bonus counter", 65, 145, C::V, Q::Main, kL, A::Effect, 0, S::Effect, 0, nullptr, 27, apply::Bonus, Ranged(R(P0), 1, 0, 2)},
    {83, "defence result", -1, 147, C::All, Q::Main, kL, A::Attack, EVFLAG::HOST_ORIGINATED},
    {85, "defence query", 66, 146, C::V, Q::Main, kL, A::Attack, EVFLAG::HOST_ORIGINATED, S::Local, EVSEAT::CURRENT, nullptr, 0, nullptr, R(P0, -1, -1, 2)},
    {86, "tamsiel on backing", -1, -1, C::None, Q::Main, kL, A::Princess, EVFLAG::LOCAL_ONLY},
    {87, "odestine on backing", -1, -1, C::None, Q::Main, kL, A::Princess, EVFLAG::LOCAL_ONLY},
    {88, "yarrowen ability", -1, -1, C::None, Q::Main, kL, A::Princess, EVFLAG::LOCAL_ONLY},
    {89, "nellandvane ability", 70, 150, C::V0, Q::Main, kL, A::Effect, 0, S::Effect, 0, evcheck::PrincessAbility, 38, apply::Nellandvane, R(P0)},
    {90, "sorrel ability", -1, -1, C::None, Q::Main, kL, A::Princess, EVFLAG::LOCAL_ONLY},
    // Every machine learns whom the host asks, in the order of the game's
    // records: only a seat asked may answer, or act on itself as a victim.
    {91, "seats asked", -1, 153, C::All, Q::Main, kH, A::Attack, EVFLAG::HOST_ORIGINATED},
    {92, "lobby take seat", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {93, "lobby ready", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {94, "lobby start", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {95, "lobby one player fewer", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {96, "lobby one player more", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {97, "lobby toggle variant", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {98, "leave lobby screen", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {99, "exit button", -1, -1, C::None, Q::Main, kL, A::Battle, EVFLAG::LOCAL_ONLY},
    {100, "lobby screen command", -1, -1, C::None, Q::Main, kL, A::Lobby, EVFLAG::LOCAL_ONLY},
    {101, "join by address", -1, -1, C::None, Q::Main, kL, A::App, EVFLAG::LOCAL_ONLY},
    {102, "records command 102", -1, -1, C::None, Q::Main, kL, A::Records, EVFLAG::LOCAL_ONLY},
    {103, "records command 103", -1, -1, C::None, Q::Main, kL, A::Records, EVFLAG::LOCAL_ONLY},
    {104, "records command 104", -1, -1, C::None, Q::Main, kL, A::Records, EVFLAG::LOCAL_ONLY},
    {105, "show table views", -1, -1, C::None, Q::Main, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {106, "end phase button", -1, -1, C::None, Q::Main, kL, A::Battle, EVFLAG::LOCAL_ONLY},
    {107, "payment button", -1, -1, C::None, Q::Main, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {108, "tutorial open", -1, -1, C::None, Q::Main, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {109, "princess market", -1, -1, C::None, Q::Main, kL, A::Battle, EVFLAG::LOCAL_ONLY},
    {110, "tutorial next", -1, -1, C::None, Q::Main, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {111, "tutorial previous", -1, -1, C::None, Q::Main, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {112, "run effect 37", -1, -1, C::None, Q::Main, kL, A::Battle, EVFLAG::LOCAL_ONLY},
    {113, "open battle log view", -1, -1, C::None, Q::Main, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {114, "close battle log view", -1, -1, C::None, Q::Main, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    // View queue.
    {120, "turn banner", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {121, "cut-in twins", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {122, "card leaves supply", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {123, "card lands on market", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {124, "coins added", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {125, "card drawn", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {126, "hand card to discard", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {127, "show deck top", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {128, "network notice", 63, 143, C::All, Q::View, kL, A::Screen, EVFLAG::VIEW_WHEN_V0_100, S::Local, EVSEAT::CURRENT, nullptr, 0, nullptr, R()},
    {129, "cut-in backing", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {130, "cut-in coronation", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {131, "cut-in accession", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {132, "cut-in 4", 71, 151, C::V0, Q::View, kL, A::Screen, 0, S::Local, EVSEAT::CURRENT, nullptr, 0, nullptr, R()},
    {133, "cut-in 5", 72, 152, C::V0, Q::View, kL, A::Screen, 0, S::Local, EVSEAT::CURRENT, nullptr, 0, nullptr, R()},
    {134, "main phase ended", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {135, "action window text", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {136, "open action window", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {137, "close action window", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
    {138, "players seated", -1, -1, C::None, Q::View, kL, A::Screen, EVFLAG::LOCAL_ONLY},
};

// Direct lookups by number, built when the program is compiled (they are
// looked at several hundred times a turn).
struct Lookups {
    // Indexed by kind number, 0 to 138; 138 is the table's highest kind, so a higher new kind
    // needs a larger array. Numbers without a row stay null from the {} initializer.
    std::array<const EventKindInfo*, 139> byKind{};
    // Indexed by relay code, only for rows a machine sends; MakeLookups leaves host-originated
    // rows out.
    std::array<const EventKindInfo*, 154> byRelay{};
    // Indexed by relay code for every row that has one, the host's questions included.
    std::array<const EventKindInfo*, 154> byRequest{};
    // Indexed by arrival kind; 154 entries reach the largest arrival, 153 (seats asked), which
    // also covers every relay code.
    std::array<const EventKindInfo*, 154> byArrival{};
};

// Runs at compile time because kLookups is constexpr, so the array sizes above must be kept in
// step with the table's numbers. If two rows shared a number, the later row would overwrite the
// earlier; the table holds no such pair.
constexpr Lookups MakeLookups() {
    Lookups l;
    for (const auto& row : kTable) {
        l.byKind[static_cast<std::size_t>(row.kind)] = &row;
        // The host-originated rows with a relay code (defence query, forced choice request, curse
        // reveal request, defence answer) stay out of byRelay. FindEventKindByRelay therefore
        // misses their codes, which is how the direct network's SendToHost reaches its question
        // branch.
        if (row.relayCode >= 0 && !(row.flags & EVFLAG::HOST_ORIGINATED))
            l.byRelay[static_cast<std::size_t>(row.relayCode)] = &row;
        if (row.relayCode >= 0) l.byRequest[static_cast<std::size_t>(row.relayCode)] = &row;
        // A row with no relay code may still have an arrival kind: deal and begin arrives as 85,
        // the defence result as 147.
        if (row.arrivalKind >= 0) l.byArrival[static_cast<std::size_t>(row.arrivalKind)] = &row;
    }
    return l;
}

// Filled once by the compiler; the Find functions below only index it.
constexpr Lookups kLookups = MakeLookups();

// The apply orders.
struct Index {
    // Kinds whose applyRank is above 0, ascending by rank: draw (1), coins (2) and so on to
    // nellandvane (38), then the five screen kinds ranked 39 to 43.
    std::vector<int> applyOrder;
    // The turn engine's rows in table order, use hand card through game end; only Battle rows that
    // name an apply function are kept.
    std::vector<const EventKindInfo*> turnRows;
    // Built at run time because it fills vectors; Idx constructs it once.
    Index() {
        std::vector<const EventKindInfo*> ranked;
        for (const auto& row : kTable)
            if (row.applyRank > 0) ranked.push_back(&row);
        // The ranks in the table are all distinct, so the order is fixed even though std::sort is
        // not stable, and every machine gets the same order.
        std::sort(ranked.begin(), ranked.end(),
                  [](const EventKindInfo* a, const EventKindInfo* b) { return a->applyRank < b->applyRank; });
        for (const EventKindInfo* row : ranked) applyOrder.push_back(row->kind);
        for (const auto& row : kTable)
            if (row.applier == EvApplier::Battle && row.apply != nullptr) turnRows.push_back(&row);
    }
};

// A function-local static, constructed on the first call to TurnKindRows or EffectApplyOrder and
// kept for the rest of the program.
const Index& Idx() {
    static const Index index;
    return index;
}

}  // namespace

// Every row in table order, kinds ascending.
std::span<const EventKindInfo> EventKindTable() { return {kTable, std::size(kTable)}; }

// Null both for numbers out of range and for numbers with no row, such as 3 or 10.
const EventKindInfo* FindEventKind(int kind) {
    if (kind < 0 || kind >= static_cast<int>(kLookups.byKind.size())) return nullptr;
    return kLookups.byKind[kind];
}

// Only codes a machine sends: 10 gives use hand card, while 66, the defence query's code, gives
// null here.
const EventKindInfo* FindEventKindByRelay(int code) {
    if (code < 0 || code >= static_cast<int>(kLookups.byRelay.size())) return nullptr;
    return kLookups.byRelay[code];
}

// Any row with that relay code, host-originated or not: 66 gives the defence query.
const EventKindInfo* FindEventKindByRequest(int code) {
    if (code < 0 || code >= static_cast<int>(kLookups.byRequest.size())) return nullptr;
    return kLookups.byRequest[code];
}

// The row whose relayed packet arrives as this kind: 105 gives draw, 153 the seats asked.
const EventKindInfo* FindEventKindByArrival(int arrivalKind) {
    if (arrivalKind < 0 || arrivalKind >= static_cast<int>(kLookups.byArrival.size())) return nullptr;
    return kLookups.byArrival[arrivalKind];
}

// -1 both for a kind without a row and for a row that is never relayed, such as kind 1.
int RelayCodeOf(int kind) {
    const EventKindInfo* row = FindEventKind(kind);
    return row ? row->relayCode : -1;
}

// The spans point into Idx's vectors, which live until the program ends, so they stay valid.
std::span<const EventKindInfo* const> TurnKindRows() { return {Idx().turnRows.data(), Idx().turnRows.size()}; }

// Kinds in rank order, the order in which the card effects' applier compares the queue's front.
std::span<const int> EffectApplyOrder() { return {Idx().applyOrder.data(), Idx().applyOrder.size()}; }

// Copies Kind, Sender and Lifetime, then only the fields the row's carry names; every other field
// keeps what a new EvPack holds. Example: a draw carries V01, so Value[0] and Value[1] are copied,
// and Value[2] is then set to -1 by the delay rule below.
EvPack CarriedRecord(const EvPack& full) {
    const EventKindInfo* row = FindEventKind(full.Kind);
    // A kind with no row has no carry rule, so the record is returned whole.
    if (row == nullptr) return full;
    EvPack r;
    r.Kind = full.Kind;
    r.Sender = full.Sender;
    r.Lifetime = full.Lifetime;
    switch (row->carry) {
    case EvCarry::None: break;
    case EvCarry::V0: r.Value[0] = full.Value[0]; break;
    case EvCarry::V01:
        r.Value[0] = full.Value[0];
        r.Value[1] = full.Value[1];
        break;
    case EvCarry::V:
        // V carries the first three values.
        for (int i = 0; i < 3; ++i) r.Value[i] = full.Value[i];
        break;
    // All copies every value but no text; TextAll copies both.
    case EvCarry::All: std::memcpy(r.Value, full.Value, sizeof r.Value); break;
    case EvCarry::Text: std::memcpy(r.Text, full.Text, sizeof r.Text); break;
    case EvCarry::TextAll:
        std::memcpy(r.Text, full.Text, sizeof r.Text);
        std::memcpy(r.Value, full.Value, sizeof r.Value);
        break;
    case EvCarry::DefenceAnswer:
        // The text and values up to Value[23], then Value[25] onward; the
        // defence value itself (Value[24]) stays with the host.
        std::memcpy(r.Text, full.Text, sizeof r.Text);
        // Value[0] to Value[23], 24 values in all.
        std::memcpy(r.Value, full.Value, 24 * sizeof(std::int32_t));
        // Value[25] to Value[31], the last seven: the defence answer's seat at 25 and the pile its
        // check reads at 26 travel here.
        std::memcpy(r.Value + 25, full.Value + 25, 7 * sizeof(std::int32_t));
        break;
    }
    // A draw never waits on a machine's clock: a delay counted in local
    // frames would put it among the other records at a different place on
    // each machine. It goes into the main queue in the order it came.
    if (row->flags & EVFLAG::DELAY_BY_V2) r.Value[2] = -1;
    return r;
}

// True for a code a machine sends whose kind goes into the main queue. 10 (use hand card) is true;
// 71 (cut-in 4, view queue) and 66 (host-originated) are false. This is the same queue test the
// direct network's SendToHost makes.
bool RelayHandsBack(int code) {
    const EventKindInfo* row = FindEventKindByRelay(code);
    return row != nullptr && row->queue == EvQueue::Main;
}

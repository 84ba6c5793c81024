#pragma once
// The kinds of the main and view message queues as data: one row per kind with
// its name, the request code under which it travels to the host (the relay
// code), the packet kind under which it reaches the other machines, what part
// of the record the relay carries, how long it lives in the queue and who
// takes it. The appliers, the relay and the tests all read this one table, so
// a kind cannot be known to one of them and missing in another.
#include <cstdint>
#include <span>

#include "app/EvPack.h"
#include "rules/EventCheck.h"

// Kind numbers of the records the rules raise and take.
namespace EVKIND {
enum : int {
    GO_TO_GAME = 1,         // scene switches of the application frame
    BACK_TO_TITLE = 2,
    GO_TO_CAMPAIGN = 4,
    CAMPAIGN_TO_TITLE = 5,
    QUIT = 6,               // Ctrl+Q, Value[0] != 0
    ABORT = 7,              // closes every modal loop, Value[0] = -1
    CREATE_LOBBY = 8,       // the lobby of the title's menus
    LOBBY_CREATED = 9,
    JOIN_ROOM = 11,
    APPLY_SUPPLY_SET = 12,
    PUT_MARKET_CARD = 13,
    GAME_START_DELAYED = 14,// Setup -> delayed queue, Lifetime 60
    DEAL = 16,              // opening-hand values [0..3], orders [4..7]
    GAME_ID = 17,           // Text = game id
    RESULT_NOTICE = 18,     // host's result notice
    CAMPAIGN = 19,
    KICKED_USER = 20,
    RESULTS_NO_DATA = 22,
    GAME_START = 24,        // Text = start record
    USE_HAND_CARD = 25,
    USE_OTHER_CARD = 26,
    BUY = 27,
    CLEANUP = 28,
    KEEP = 29,
    RECALL = 30,
    END_PHASE = 31,
    END_TURN = 32,
    GAME_END = 33,
    MSG_STRIP = 35,
    BLOCKING_MESSAGE = 36,
    CARD_ANIMATION = 37,
    STRIP_HOLD_END = 38,
    LOG_LINE = 39,
    DRAW = 41,
    COIN = 42,
    LINK = 43,
    TAX = 44,
    GAIN_TO_HAND = 45,
    GAIN_TO_DECK_BOTTOM = 46,
    DISCARD_TO_HAND = 47,
    DISCARD_TO_DECK_BOTTOM = 48,
    GAIN_CURSE = 49,
    GAIN_MARKET_TOP = 50,
    COUNTER = 51,
    CARD_STATE = 52,
    DRAW_KNOWN = 53,
    BUY_FROM_PLAYER = 54,
    HAND_TO_DISCARD = 55,
    HAND_FLAGS_TO_DISCARD = 56,
    FORCED_CHOICE_REQUEST = 57,
    FORCED_CHOICE_DONE = 58,
    PURGE = 59,
    CURSE_REACTION_60 = 60,
    MARKET_TOP_TO_EXILE = 61,
    CARDS_TO_DECK_TOP = 62,
    CARD_TO_DECK_TOP = 63,
    KEPT_TO_DISCARD = 64,
    DOMAIN_TO_DISCARD = 65,
    DECK_AT_TO_DISCARD = 66,
    DECK_TOPS_TO_DISCARD = 67,
    REMOVE_FROM_GAME = 68,
    REVEAL_DECK_TOP = 69,
    REVEAL_ALL_DECK_TOPS = 70,
    HIDE_DECK_TOP = 71,
    REVEAL_HAND = 72,
    REVEAL_HAND_CARD = 73,
    NOTICE = 74,
    ARCHER_REVEAL = 75,
    SHUFFLE_DISCARD_IN = 76,
    CURSE_REQUEST = 77,
    CURSE_ANSWER = 78,
    SHOW_CARD = 79,
    DEFENCE_ANSWER = 80,
    ABILITY_FLAGS = 81,
    BONUS = 82,
    DEFENCE_RESULT = 83,
    DEFENCE_QUERY = 85,
    TAMSIEL = 86,
    ODESTINE = 87,
    YARROWEN = 88,
    NELLANDVANE = 89,
    SORREL = 90,
    SEATS_ASKED = 91,       // host: Value[1..4] nonzero for the seats it asks for an answer
    LOBBY_TAKE_SEAT = 92,   // the lobby screen's commands
    LOBBY_READY = 93,
    LOBBY_START = 94,
    LOBBY_FEWER = 95,
    LOBBY_MORE = 96,
    LOBBY_VARIANT = 97,
    LOBBY_LEAVE = 98,
    EXIT_BUTTON = 99,
    LOBBY_SCREEN_COMMAND = 100,
    JOIN_BY_ADDRESS = 101,
    RECORDS_102 = 102,
    RECORDS_103 = 103,
    RECORDS_104 = 104,
    SHOW_TABLE_VIEWS = 105,
    END_PHASE_BUTTON = 106,
    PAYMENT_BUTTON = 107,
    TUTORIAL_OPEN = 108,
    PRINCESS_MARKET = 109,
    TUTORIAL_NEXT = 110,
    TUTORIAL_PREVIOUS = 111,
    EFFECT37_BUTTON = 112,
    LOG_VIEW_OPEN = 113,
    LOG_VIEW_CLOSE = 114,
    // View queue
    VIEW_TURN_BANNER = 120,
    VIEW_CUTIN_TWINS = 121,
    VIEW_SUPPLY_TAKEN = 122,
    VIEW_MARKET_LANDED = 123,
    VIEW_COINS = 124,
    VIEW_DRAWN = 125,
    VIEW_HAND_TO_DISCARD = 126,
    VIEW_SHOW_TOP = 127,
    VIEW_NET_NOTICE = 128,
    VIEW_CUTIN_BACKING = 129,
    VIEW_CUTIN_CORONATION = 130,
    VIEW_CUTIN_ACCESSION = 131,
    VIEW_CUTIN_4 = 132,
    VIEW_CUTIN_5 = 133,
    VIEW_MAIN_PHASE_ENDED = 134,
    VIEW_ACTION_WINDOW = 135,
    VIEW_WINDOW_OPEN = 136,
    VIEW_WINDOW_CLOSE = 137,
    VIEW_SEATED = 138,
};
}  // namespace EVKIND

constexpr int kHeldLifetime = 100000000;   // replies that must not expire

// What the host asks a seat for (Value[seat] of the seats-asked record).
namespace ASKED {
enum : int { CHOICE = 1, CURSE = 2, DEFENCE = 3 };
}  // namespace ASKED

// What the relay copies from the request packet into the arriving record.
enum class EvCarry : std::uint8_t {
    None,          // nothing but the kind
    V0,            // Value[0]
    V01,           // Value[0..1]
    V,             // Value[0..2]
    All,           // all 32 values
    Text,          // the text area
    TextAll,       // text and all values (the 256 bytes from offset 8)
    DefenceAnswer, // 224 bytes from offset 8 and the 32 bytes at offset 236
};

// Which queue a kind lives in.
enum class EvQueue : std::uint8_t { Main, View };

// Who takes the record from the front of its queue.
enum class EvApplier : std::uint8_t {
    App,        // the application frame (scene switches, quit)
    Modal,      // every modal loop (abort)
    Lobby,      // the lobby (network layer)
    World,      // CWorld::Update
    Battle,     // CBattle::Step / sub_GeneralEvents / screen commands of the turn engine
    Effect,     // CCardEffect::Update
    Princess,   // CCardEffect::Princess
    Attack,     // the attack and defence waits of the effect code
    GameEnd,    // the result handling after the accession
    Screen,     // the game scene and its views (view queue, tutorial, log view)
    Campaign,
    Records,
};

// Special handling on arrival (the relay reads these).
namespace EVFLAG {
enum : std::uint8_t {
    NONE = 0,
    DELAY_BY_V2 = 0x1,      // kind 41: Value[2] asks for a delay; arriving draws are applied in order, undelayed
    VIEW_WHEN_V0_100 = 0x2, // kind 128: Value[0] == 100 becomes view record 127 (Value[1], Value[2], -1)
    HOST_ORIGINATED = 0x4,  // the host sends the arrival kind itself (no request relays to it)
    LOCAL_ONLY = 0x8,       // never sent
    BYTE_LIST = 0x10,       // the text area is a byte list (sent whole through RaiseRecord)
};
}  // namespace EVFLAG

// What a request for a kind may hold, checked by the host before anything
// else (the seat and the game are checked after, rules/EventCheck.h): which
// values are player numbers, a supply slot, a card serial or a card id, two
// further value ranges, and what the text area must be.
enum class EvText : std::uint8_t { Any = 0, ZeroTerminated = 1, BytePlayer = 2 };

struct EvValueRange {
    std::int8_t index = -1;     // -1: none
    std::int32_t lo = 0, hi = 0;
};

struct EvRequestShape {
    bool known = false;             // false: the kind never travels as a request
    std::uint8_t playerMask = 0;    // Value[0..3] holding player numbers (bit i: Value[i])
    std::int8_t slot = -1;          // Value index of a supply slot
    std::int8_t serial = -1;        // Value index of a card serial
    std::int8_t cardId = -1;        // Value index of a card id
    EvText text = EvText::Any;
    bool value25Player = false;     // Value[25] is a player number
    EvValueRange r1, r2;            // further ranges, both ends inclusive
};

struct EventKindInfo {
    int kind;
    const char* name;
    int relayCode;        // request kind sent to the host, -1 when the record never travels as a request
    int arrivalKind;      // packet kind that becomes this record on the other machines, -1 when none
    EvCarry carry;        // what the arriving record carries
    EvQueue queue;
    int lifetime;         // lifetime of the arriving record (30, or kHeldLifetime)
    EvApplier applier;
    std::uint8_t flags;   // EVFLAG bits
    // Who may raise it (rules/EventCheck.h), where it names its seat, and the
    // kind's own check against the live game (nullptr: none beyond the seat).
    EvScope scope = EvScope::Local;
    std::int8_t seat = EVSEAT::CURRENT;
    EvCheckFn check = nullptr;
    // Card effects' records: 1.. is the order in which CCardEffect::Update
    // compares the queue's front with the kinds; 0 for the other kinds.
    int applyRank = 0;
    int (*apply)(const EvPack& record) = nullptr;   // applies it (the turn engine's and the card effects' records)
    EvRequestShape request{};       // what its request may hold (the kinds that travel as requests)
};

// Every row, ordered by kind (main queue kinds, then view kinds).
std::span<const EventKindInfo> EventKindTable();
// The row of a kind; nullptr for a kind without one.
const EventKindInfo* FindEventKind(int kind);
// The row that a relayed request `code` (relayed as code + 80) becomes;
// nullptr when none. Requests the host answers itself are not listed here.
const EventKindInfo* FindEventKindByRelay(int code);
// The row whose request is `code`, the host's own referee requests included;
// nullptr when none.
const EventKindInfo* FindEventKindByRequest(int code);
// The row that a packet of `arrivalKind` becomes; nullptr when none.
const EventKindInfo* FindEventKindByArrival(int arrivalKind);
// The relay code of a kind, or -1.
int RelayCodeOf(int kind);
// Whether the relay hands request `code` back to its sender as well: the game
// records of the main queue, which the raising machine applies only on their
// return, in the order of the relay.
bool RelayHandsBack(int code);

// The part of `full` that the relay carries for its kind (the row's carry):
// what every other machine applies. The machine that raises a record applies
// this same part, never more, so no applier can read a value that only the
// raiser has. Kind, Sender and Lifetime are kept; a kind without a row is
// returned whole.
EvPack CarriedRecord(const EvPack& full);

// The rows of the turn engine's own kinds (in kind order), which
// CBattle::sub_GeneralEvents applies.
std::span<const EventKindInfo* const> TurnKindRows();

// The order in which CCardEffect::Update compares the queue's front.
std::span<const int> EffectApplyOrder();

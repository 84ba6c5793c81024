#pragma once
// Small tools shared by the card families (CardEf_Z, CardEf_A, CardEf_P):
// raising effect events with their relay codes, the message strip, card
// notices, byte-list records, candidate tests. Only the effect code uses them.
#include <cstdint>
#include <string>
#include <vector>

#include "app/EvPack.h"
#include "rules/Card.h"

class CBattle;
class CGamePlayer;
class CIntelligence;

namespace cardfx {

CBattle* Battle();

// Posts the event locally and sends its relay code to the host (30 frames).
int Raise(int kind, int v0, int v1 = -1, int v2 = -1);
// The same with a lifetime and a fourth value.
int RaiseLong(int kind, int v0, int v1, int v2, int lifetime, int v3 = -1);

// A line of the message strip on this machine only (texts end in "...").
void Message(const char* text);
// A formatted line (at most 128 bytes) raised as event 35: every machine shows it.
void MessageAll(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// An action-log line raised as event 39 (every machine records it).
void LogAll(int player, int cardId, const std::string& text);

// The local card notice (event 74 pushed here only; the next primary click is
// suppressed) and the effect notice (event 74 pushed and sent whole).
void LocalNotice(int player, const std::string& text, const int* images, int count);
void EffectNotice(int player, const std::string& text, const int* images, int count);

// Byte-list records. 56: one flag per Hand position. 62: cards from `source`
// to the top of the Deck, the first listed ending on top.
EvPack HandFlagsRecord(int player, const std::vector<int>& positions);
EvPack ToDeckTopRecord(int player, int source, bool known, const std::vector<int>& serials);
// Writes `bytes` into the record's byte area (text and values) from `offset`.
void PutBytes(EvPack& rec, int offset, const unsigned char* bytes, int count);
unsigned char ByteAt(const EvPack& rec, int offset);

// Card tests.
bool IsCurse(const CCard& c);
std::vector<std::uint8_t> Eligible(const Pile& pile, bool (*test)(const CCard&));
int CountIf(const Pile& pile, bool (*test)(const CCard&));
// Whether any two cards of the pile (those passing `test`, all when null) have different names.
bool TwoNames(const Pile& pile, bool (*test)(const CCard&));

// The player of a seat order (1..count), quiet; a missing seat within the
// number of players is reported "モプシーがプレイヤーを見失いました。:%d".
CGamePlayer* SeatPlayer(int order);
int PlayerCount();

// The host's per-decision limit ended the person's choice that just closed
// (its dialog answered none): the seat's computer player, which answers that
// one choice in the person's place as it would decide it for its own seat
// (made when first needed; the person keeps the seat), with the time-out
// notice shown. Null otherwise: the person's answer stands. Asked right after
// each choice of a person, once (the time-out is taken).
CIntelligence* TimeoutAnswerer(CGamePlayer* person);
// A hand choice answered by the computer player: `pos` becomes the positions
// (one; none for -1). 0, or -1 for none (a cancel).
int HandAnswer(int position, std::vector<int>& pos);
int HandAnswer(const std::vector<int>& positions, std::vector<int>& pos);
// The serial of the card at a position of the pile, -1 for none.
int SerialAt(const Pile& pile, int position);

}  // namespace cardfx

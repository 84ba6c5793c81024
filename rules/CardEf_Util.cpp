/*
 * Wraps CBattle::Raise and RaiseRecord so each effect event carries its kind's relay code. It also
 * builds the records for strip messages, log lines and card notices, and writes byte lists into an
 * EvPack starting at its Text field. The card-pile tests are shared by the effects. Right after
 * each dialog, an effect calls TimeoutAnswerer: if the person's choice timed out, the seat's
 * computer player answers, and HandAnswer and SerialAt put that answer into the form the dialog
 * would have returned.
 */
#include "rules/CardEf_Util.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "ai/Intelligence.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/RulesUi.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace cardfx {

// Null when the world holds no battle; most effects return early in that case.
CBattle* Battle() { return World().Battle.get(); }

int Raise(int kind, int v0, int v1, int v2) { return CBattle::Raise(kind, v0, v1, v2, RelayCodeOf(kind)); }

int RaiseLong(int kind, int v0, int v1, int v2, int lifetime, int v3) {
    return CBattle::Raise(kind, v0, v1, v2, RelayCodeOf(kind), lifetime, v3);
}

// Written only to this machine's action log; no event is raised.
void Message(const char* text) { ActionLog().Log("%s", text); }

// The text is formatted into 512 bytes and then cut to the size of the record's Text field by
// sjis::ToField.
void MessageAll(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    EvPack rec;
    rec.Kind = EVKIND::MSG_STRIP;
    sjis::ToField(buf, rec.Text, sizeof rec.Text);
    CBattle::RaiseRecord(EVKIND::MSG_STRIP, rec, RelayCodeOf(EVKIND::MSG_STRIP));
}

// Value[2] is set to -1.
void LogAll(int player, int cardId, const std::string& text) {
    EvPack rec;
    rec.Kind = EVKIND::LOG_LINE;
    rec.Value[0] = player;
    rec.Value[1] = cardId;
    rec.Value[2] = -1;
    sjis::ToField(text, rec.Text, sizeof rec.Text);
    CBattle::RaiseRecord(EVKIND::LOG_LINE, rec, RelayCodeOf(EVKIND::LOG_LINE));
}

namespace {
// At most 31 images fit, in Value[1..31]; the assert flags a larger count, and the loop drops the
// extra images.
EvPack NoticeRecord(int player, const std::string& text, const int* images, int count) {
    const int CardArraySize = count;
    VM_ASSERT(CardArraySize<=31);
    EvPack ev;
    ev.Kind = EVKIND::NOTICE;
    ev.Value[0] = player;
    for (int i = 0; i < count && i < 31; ++i) ev.Value[1 + i] = images[i];
    sjis::ToField(text, ev.Text, sizeof ev.Text);
    return ev;
}
}  // namespace

// The notice is posted straight to the local main queue rather than raised, so no relay code is
// sent.
void LocalNotice(int player, const std::string& text, const int* images, int count) {
    Queues().PostRecord(kMainQueue, NoticeRecord(player, text, images, count));
    RulesUi().SuppressPrimaryInput();
}

void EffectNotice(int player, const std::string& text, const int* images, int count) {
    CBattle::RaiseRecord(EVKIND::NOTICE, NoticeRecord(player, text, images, count), RelayCodeOf(EVKIND::NOTICE));
}

// Treats the bytes from Text onward, as many as Text and Value take together, as one area. A write
// running past its end is cut to kArea minus offset. A negative offset or a non-positive count
// writes nothing.
void PutBytes(EvPack& rec, int offset, const unsigned char* bytes, int count) {
    constexpr int kArea = static_cast<int>(sizeof rec.Text + sizeof rec.Value);
    if (offset < 0 || count <= 0) return;
    if (offset + count > kArea) count = kArea - offset;
    if (count <= 0) return;
    std::memcpy(reinterpret_cast<char*>(&rec) + offsetof(EvPack, Text) + offset, bytes, static_cast<std::size_t>(count));
}

// An offset outside the area reads as 0.
unsigned char ByteAt(const EvPack& rec, int offset) {
    constexpr int kArea = static_cast<int>(sizeof rec.Text + sizeof rec.Value);
    if (offset < 0 || offset >= kArea) return 0;
    return static_cast<unsigned char>(reinterpret_cast<const char*>(&rec)[offsetof(EvPack, Text) + offset]);
}

// Byte 4 holds the player and byte 5 + pos the flag for that hand position. Positions 0 to 250 are
// accepted. For example, positions {0, 3} set bytes 5 and 8 to 1.
EvPack HandFlagsRecord(int player, const std::vector<int>& positions) {
    EvPack rec;
    rec.Kind = EVKIND::HAND_FLAGS_TO_DISCARD;
    const unsigned char p = static_cast<unsigned char>(player);
    PutBytes(rec, 4, &p, 1);
    const unsigned char one = 1;
    for (int pos : positions)
        if (pos >= 0 && pos < 251) PutBytes(rec, 5 + pos, &one, 1);
    return rec;
}

// Bytes 4 to 6 hold the player, the source pile and the known flag, and the serials follow from
// byte 7. The list stops at byte 254, so at most 248 serials fit. A serial outside 1..255 is
// reported and left out.
EvPack ToDeckTopRecord(int player, int source, bool known, const std::vector<int>& serials) {
    EvPack rec;
    rec.Kind = EVKIND::CARDS_TO_DECK_TOP;
    const unsigned char head[3] = {static_cast<unsigned char>(player), static_cast<unsigned char>(source),
                                   static_cast<unsigned char>(known ? 1 : 0)};
    PutBytes(rec, 4, head, 3);
    int at = 7;
    for (int serial : serials) {
        if (at >= 255) break;
        if (serial <= 0 || serial > 255) {
            // The byte list holds serials up to 255: a game never creates more cards.
            ReportFatal("CCardEffect::ToDeckTop", __LINE__, "モプシーがカードを失くしました。\nserial(%d)", serial);
            continue;
        }
        const unsigned char s = static_cast<unsigned char>(serial);
        PutBytes(rec, at++, &s, 1);
    }
    return rec;
}

bool IsCurse(const CCard& c) { return c.Is(CARDTYPE::CURSE); }

// A null test marks every card as eligible. The result is indexed like the pile.
std::vector<std::uint8_t> Eligible(const Pile& pile, bool (*test)(const CCard&)) {
    std::vector<std::uint8_t> e(pile.size(), 0);
    for (std::size_t i = 0; i < pile.size(); ++i) e[i] = (!test || test(*pile[i])) ? 1 : 0;
    return e;
}

int CountIf(const Pile& pile, bool (*test)(const CCard&)) {
    int n = 0;
    for (const auto& c : pile)
        if (!test || test(*c)) ++n;
    return n;
}

// Returns true at the first passing card whose name differs from the first passing card's. For
// example, A, A, B is true on reaching B, while A, A is false.
bool TwoNames(const Pile& pile, bool (*test)(const CCard&)) {
    const CCard* first = nullptr;
    for (const auto& c : pile) {
        if (test && !test(*c)) continue;
        if (!first) first = c.get();
        else if (std::strcmp(first->Name(), c->Name()) != 0) return true;
    }
    return false;
}

int PlayerCount() { return static_cast<int>(World().Players.size()); }

// Only an order within 1..PlayerCount is reported when missing; other orders return null quietly.
CGamePlayer* SeatPlayer(int order) {
    CGamePlayer* p = World().FindPlayerByOrder(order, true);
    if (!p && order >= 1 && order <= PlayerCount())
        ReportFatal("CCardEffect::SeatPlayer", __LINE__, "モプシーがプレイヤーを見失いました。:%d", order);
    return p;
}

CIntelligence* TimeoutAnswerer(CGamePlayer* person) {
    // TakeChoiceTimeout is asked only for a person not played by the AI, which is what consumes
    // the time-out.
    if (!person || person->PlayedByAi() || !TakeChoiceTimeout()) return nullptr;
    if (!person->Intelligence) {
        World().MakeAutoplay(person);
        // Autoplay is reset after MakeAutoplay, so the seat stays with the person.
        person->Autoplay = 0;
    }
    CIntelligence* cpu = person->Intelligence.get();
    if (!cpu) return nullptr;
    // The computer player is pointed at the current battle and analyses the turn before it
    // answers.
    cpu->Battle = Battle();
    cpu->AnalyzeTurn();
    RulesUi().ShowNotice(kTimeOutNotice, CBattle::kNoticeFrames);
    return cpu;
}

int HandAnswer(int position, std::vector<int>& pos) {
    pos.clear();
    // A negative position empties `pos` and returns -1, which callers treat as a cancel.
    if (position < 0) return -1;
    pos.push_back(position);
    return 0;
}

int HandAnswer(const std::vector<int>& positions, std::vector<int>& pos) {
    // Always returns 0, leaving the range and eligibility checks on the positions to the caller.
    pos = positions;
    return 0;
}

int SerialAt(const Pile& pile, int position) {
    // An out-of-range position, including the -1 a computer player gives for none, yields -1.
    return (position >= 0 && position < static_cast<int>(pile.size())) ? pile[static_cast<std::size_t>(position)]->Serial : -1;
}

}  // namespace cardfx

/*
 * Builds per-part checksums of a running battle so that machines can compare their worlds, and
 * turns a mismatch into a readable report. ComputeWorldDigest hashes eleven parts: the market, the
 * supply, the turn counters, and the piles and counters of each of seats 1 to 4. ToRecord and
 * FromRecord carry those parts in an end-of-turn record's values. FirstDifferingPart compares a
 * carried digest with the local one, and DesyncReportText puts that comparison, a text dump of the
 * local world and the last records taken here into one text.
 */
#include "rules/WorldDigest.h"

#include <cstdarg>
#include <cstdio>

#include "record/Replay.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"

namespace {

// Caller tag passed to FindPlayerD for every seat lookup made here.
constexpr const char* kCaller = "ComputeWorldDigest";

// Word-wise MurmurHash3 mixing: a few instructions a word, every bit of a
// value reaches the result, and the order of the values counts.
struct Hash {
    // Running state of one part's hash; each Add folds one 32-bit word into it, so the same values
    // in another order give another result.
    std::uint32_t h = 2166136261u;
    static std::uint32_t Rotl(std::uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
    void Add(std::uint32_t v) {
        v *= 0xcc9e2d51u;
        v = Rotl(v, 15);
        v *= 0x1b873593u;
        h ^= v;
        h = Rotl(h, 13);
        h = h * 5u + 0xe6546b64u;
    }
    void Add(int v) { Add(static_cast<std::uint32_t>(v)); }
    void AddPile(const Pile& pile);
    std::uint32_t Value() const {
        std::uint32_t f = h;   // the final avalanche
        f ^= f >> 16;
        f *= 0x85ebca6bu;
        f ^= f >> 13;
        f *= 0xc2b2ae35u;
        f ^= f >> 16;
        // Zero is never returned because a zero part means "not carried" to FirstDifferingPart and
        // DesyncReportText, so a real hash must not be mistaken for an absent one.
        return f == 0 ? 1u : f;
    }
};

// Every status bit is set by an applied record on every machine.
int SharedStatus(const CCard& c) { return c.Status; }
// Every ability bit is set by an applied record on every machine.
int SharedAbility(const CGamePlayer& p) { return p.Ability; }

void Hash::AddPile(const Pile& pile) {
    // The size goes in first so that, for example, piles of 2 and 3 cards hash differently from
    // piles of 3 and 2 with the same cards.
    Add(static_cast<std::uint32_t>(pile.size()));
    // Two words a card: who it is, and what is on it (serials and ids stay
    // far below 2^16; the mixing keeps every bit of the state words).
    for (const auto& c : pile) {
        Add((static_cast<std::uint32_t>(c->Serial) << 16) ^ static_cast<std::uint32_t>(c->Id));
        Add(static_cast<std::uint32_t>(c->State) ^ Rotl(static_cast<std::uint32_t>(SharedStatus(*c)), 8) ^
            Rotl(static_cast<std::uint32_t>(c->Counter), 20));
    }
}

// Quiet lookup: a seat with no player yields null instead of a logged miss.
const CGamePlayer* Seat(int number) { return World().FindPlayerD(kCaller, __LINE__, number, true); }

std::uint32_t MarketHash(const CBattle& b) {
    Hash h;
    for (int id : b.MarketIds) h.Add(id);
    h.Add(b.Flags & BATTLEFLAG::SAMURAI);
    h.AddPile(b.MarketDeck);
    return h.Value();
}

std::uint32_t SupplyHash(const CBattle& b) {
    Hash h;
    for (const auto& pile : b.Supply) {
        h.Add(pile.CardId);
        h.Add(static_cast<int>(pile.Taxed));
        h.AddPile(pile.Cards);
    }
    h.Add(b.CursePile.CardId);
    h.Add(static_cast<int>(b.CursePile.Taxed));
    h.AddPile(b.CursePile.Cards);
    return h.Value();
}

std::uint32_t TurnHash(const CBattle& b) {
    Hash h;
    // Every battle state other than 2 (finished) hashes as 1, so only running versus finished
    // counts.
    h.Add(b.State == 2 ? 2 : 1);
    h.Add(b.TurnCounter);
    h.Add(b.RoundCounter);
    h.Add(b.CurrentPlayerNumber);
    h.Add(b.FirstPlayerNumber);
    h.Add(b.Coins);
    h.Add(b.Links);
    h.Add(b.FreeGains);
    h.Add(b.FirstCrowned);
    h.Add(b.Extension);
    h.Add(b.CardCounter);
    return h.Value();
}

std::uint32_t SeatPilesHash(const CGamePlayer* p) {
    Hash h;
    if (!p) {
        // A missing seat still contributes a fixed, nonzero hash, so the digest layout stays four
        // seats wide.
        h.Add(0);
        return h.Value();
    }
    h.AddPile(p->Hand);
    h.AddPile(p->Used);
    h.AddPile(p->Deck);
    h.AddPile(p->Discard);
    h.AddPile(p->Exiled);
    h.AddPile(p->Dependency);
    // Dependency cards are hashed twice: once as a pile, then by the serial of the card each one
    // keeps (0 when none).
    for (const auto& d : p->Dependency) h.Add(d->Keep ? d->Keep->Serial : 0);
    h.AddPile(p->Domain);
    return h.Value();
}

std::uint32_t SeatCountersHash(const CGamePlayer* p) {
    Hash h;
    if (!p) {
        h.Add(0);
        return h.Value();
    }
    h.Add(p->PlayerNumber);
    h.Add(p->Order);
    // The next player is hashed by number, not by pointer, so the hash is the same on every
    // machine.
    h.Add(p->Next ? p->Next->PlayerNumber : 0);
    h.Add(SharedAbility(*p));
    for (int b : p->Bonus) h.Add(b);
    for (int c : p->Counter) h.Add(c);
    h.Add(p->Points);
    h.Add(p->Crowned);
    h.Add(p->InGame);
    h.Add(p->PrincessId());
    h.Add(p->Princess ? p->Princess->Counter : 0);
    return h.Value();
}

// --- text ---

void Appendf(std::string* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Appendf(std::string* out, const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    // A negative result from vsnprintf appends nothing; longer output is cut to 255 bytes, the
    // buffer minus its terminator.
    if (n > 0) out->append(buf, static_cast<std::size_t>(n) < sizeof buf ? static_cast<std::size_t>(n) : sizeof buf - 1);
}

void DumpCard(std::string* out, const CCard& c) {
    Appendf(out, " %d:%d", c.Serial, c.Id);
    const int status = SharedStatus(c);
    // Marks are printed only when at least one is nonzero, keeping plain cards to "serial:id".
    if (c.State || status || c.Counter) Appendf(out, "{s%d,t%d,c%d}", c.State, status, c.Counter);
}

void DumpPile(std::string* out, const char* name, const Pile& pile, bool keeps = false) {
    Appendf(out, "%s (%zu):", name, pile.size());
    for (const auto& c : pile) {
        DumpCard(out, *c);
        // With keeps set, each card that keeps another is followed by ">serial" of the kept card.
        if (keeps && c->Keep) Appendf(out, ">%d", c->Keep->Serial);
    }
    out->push_back('\n');
}

void DumpSupplyPile(std::string* out, const char* name, const SupplyPile& pile) {
    char label[64];
    std::snprintf(label, sizeof label, "%s id %d taxed %d", name, pile.CardId, static_cast<int>(pile.Taxed));
    DumpPile(out, label, pile.Cards);
}

std::string Hex(std::uint32_t v, bool carried = true) {
    // A part that the record did not carry prints as "-" instead of a hex value.
    if (!carried) return "-";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

}  // namespace

std::uint32_t WorldDigest::Whole() const {
    Hash h;
    // The whole checksum hashes the eleven part values in index order, so it changes whenever any
    // part does.
    for (std::uint32_t part : Parts) h.Add(part);
    return h.Value();
}

void WorldDigest::ToRecord(EvPack* record) const {
    for (int i = 0; i < DIGEST::COUNT; ++i)
        record->Value[DIGEST::kFirstPartValue + i] = static_cast<std::int32_t>(Parts[static_cast<std::size_t>(i)]);
}

WorldDigest WorldDigest::FromRecord(const EvPack& record) {
    WorldDigest d;
    for (int i = 0; i < DIGEST::COUNT; ++i)
        d.Parts[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(record.Value[DIGEST::kFirstPartValue + i]);
    return d;
}

const char* DigestPartName(int part) {
    static constexpr const char* kNames[DIGEST::COUNT] = {
        "market",       "supply",         "turn",         "seat 1 piles", "seat 1 counters", "seat 2 piles",
        "seat 2 counters", "seat 3 piles", "seat 3 counters", "seat 4 piles", "seat 4 counters"};
    // Indices outside the table, including the -1 that FirstDifferingPart returns when no part
    // differs, are named "whole world".
    if (part < 0 || part >= DIGEST::COUNT) return "whole world";
    return kNames[part];
}

WorldDigest ComputeWorldDigest(const CBattle& b) {
    WorldDigest d;
    d.Parts[DIGEST::MARKET] = MarketHash(b);
    d.Parts[DIGEST::SUPPLY] = SupplyHash(b);
    d.Parts[DIGEST::TURN] = TurnHash(b);
    // All four seats are always hashed, whether or not a player sits there.
    for (int seat = 1; seat <= 4; ++seat) {
        const CGamePlayer* p = Seat(seat);
        d.Parts[static_cast<std::size_t>(DIGEST::SeatPiles(seat))] = SeatPilesHash(p);
        d.Parts[static_cast<std::size_t>(DIGEST::SeatCounters(seat))] = SeatCountersHash(p);
    }
    return d;
}

int FirstDifferingPart(const WorldDigest& carried, const WorldDigest& local) {
    for (int i = 0; i < DIGEST::COUNT; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A zero on either side means that part was not carried, so it is skipped. If every
        // carried part matches, -1 results even though the whole checksums may differ.
        if (carried.Parts[k] != 0 && local.Parts[k] != 0 && carried.Parts[k] != local.Parts[k]) return i;
    }
    return -1;
}

std::string DumpWorld(const CBattle& b) {
    std::string t;
    t.reserve(8192);
    t += "-- turn --\n";
    Appendf(&t, "state %s, round %d, turn %d, current player %d, first player %d\n",
            b.State == 2 ? "finished" : "running", b.RoundCounter, b.TurnCounter, b.CurrentPlayerNumber,
            b.FirstPlayerNumber);
    Appendf(&t, "coins %d, links %d, free gains %d, first crowned %d, extension %d, card counter %d\n", b.Coins,
            b.Links, b.FreeGains, b.FirstCrowned, b.Extension, b.CardCounter);

    t += "-- market --\nmarket ids:";
    for (int id : b.MarketIds) Appendf(&t, " %d", id);
    Appendf(&t, "\nsamurai %d\n", (b.Flags & BATTLEFLAG::SAMURAI) ? 1 : 0);
    DumpPile(&t, "market deck, bottom to top", b.MarketDeck);

    t += "-- supply --\n";
    for (int slot = 0; slot < SLOT::COUNT; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "slot %d", slot);
        DumpSupplyPile(&t, name, b.Supply[slot]);
    }
    DumpSupplyPile(&t, "curse pile", b.CursePile);

    for (int seat = 1; seat <= 4; ++seat) {
        Appendf(&t, "-- seat %d --\n", seat);
        const CGamePlayer* p = Seat(seat);
        if (!p) {
            t += "(no player)\n";
            continue;
        }
        Appendf(&t, "number %d, order %d, next %d, ability 0x%X, bonus %d/%d/%d\n", p->PlayerNumber, p->Order,
                p->Next ? p->Next->PlayerNumber : 0, SharedAbility(*p), p->Bonus[0], p->Bonus[1], p->Bonus[2]);
        t += "tokens";
        for (int c : p->Counter) Appendf(&t, " %d", c);
        Appendf(&t, ", points %d, crowned %d, in game %d, princess %d (counter %d)\n", p->Points, p->Crowned,
                p->InGame, p->PrincessId(), p->Princess ? p->Princess->Counter : 0);
        DumpPile(&t, "hand", p->Hand);
        DumpPile(&t, "used", p->Used);
        DumpPile(&t, "deck, bottom to top", p->Deck);
        DumpPile(&t, "discard", p->Discard);
        DumpPile(&t, "exiled", p->Exiled);
        DumpPile(&t, "dependency, >kept serial", p->Dependency, true);
        DumpPile(&t, "domain", p->Domain);
    }
    return t;
}

std::string DesyncReportText(const CBattle& b, const EvPack& endTurn, const WorldDigest& local) {
    // The parts in endTurn describe the world as the turn began, while b is this machine's world
    // at its end, as the report text itself says.
    const WorldDigest carried = WorldDigest::FromRecord(endTurn);
    const int first = FirstDifferingPart(carried, local);
    std::string t;
    t += "Vellmora desync report\n\n";
    // Value[0] of the end-of-turn record is taken as the seat whose turn ended.
    Appendf(&t, "end of the turn of seat %d: round %d, turn %d", endTurn.Value[0], b.RoundCounter, b.TurnCounter);
    if (endTurn.Sender != 0) Appendf(&t, ", carried by machine %d", endTurn.Sender);
    t += "\n";
    Appendf(&t, "first differing part: %s\n", DigestPartName(first));
    const std::uint32_t whole = static_cast<std::uint32_t>(endTurn.Value[DIGEST::kWholeValue]);
    Appendf(&t, "whole checksum: carried %s, local %s\n", Hex(whole).c_str(), Hex(local.Whole()).c_str());
    t += "(both of the world as that turn began; the dump below is this machine's world at its end)\n\n";

    Appendf(&t, "%-16s %-9s %s\n", "part", "carried", "local");
    for (int i = 0; i < DIGEST::COUNT; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const bool isCarried = carried.Parts[k] != 0;
        // A part is flagged only when it was carried and differs; the local column is always
        // printed in hex.
        const bool differs = isCarried && carried.Parts[k] != local.Parts[k];
        Appendf(&t, "%-16s %-9s %s%s\n", DigestPartName(i), Hex(carried.Parts[k], isCarried).c_str(),
                Hex(local.Parts[k]).c_str(), differs ? " differs" : "");
    }
    t += "\nlocal world (cards as serial:id, marks as {s state,t status,c counter})\n";
    t += DumpWorld(b);
    // The records this machine took last, oldest first: where the worlds
    // parted is usually among them.
    if (const GameReplay* rec = World().Recording(); rec != nullptr && !rec->Records.empty()) {
        constexpr std::size_t kLast = 60;
        const std::size_t n = rec->Records.size();
        // For example, with 100 records from is 40, so records 41 to 100 are listed, numbered from
        // 1; with 60 or fewer, all of them are listed.
        const std::size_t from = n > kLast ? n - kLast : 0;
        Appendf(&t, "\nlast records taken here (%zu of %zu), oldest first: number kind name sender values 0..3\n",
                n - from, n);
        for (std::size_t i = from; i < n; ++i) {
            const EvPack& r = rec->Records[i];
            const EventKindInfo* row = FindEventKind(r.Kind);
            // A kind missing from the event-kind table prints its name as "?".
            Appendf(&t, "%zu %d %s %d: %d %d %d %d\n", i + 1, r.Kind, row ? row->name : "?", r.Sender, r.Value[0],
                    r.Value[1], r.Value[2], r.Value[3]);
        }
    }
    return t;
}

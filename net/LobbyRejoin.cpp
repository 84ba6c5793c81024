// Coming back to a seat lost for good, when the host allows it (the start
// record says so). The seat's computer player plays on meanwhile; the player's
// machine, proved by the seat token, gets the game so far (the host's
// recording: its start, seats and every game record in order), applies it,
// checks that its checksum is the host's, and the host hands the seat back at
// a turn boundary with nothing of the game on its way.
#include <algorithm>
#include <cstring>

#include "app/MessageQueue.h"
#include "net/Lobby.h"
#include "net/RejoinTicket.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "record/Replay.h"
#include "rules/Battle.h"
#include "rules/EventCheck.h"
#include "rules/EventKinds.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

namespace net {

namespace {

// The game so far travels in at most this much (the host keeps what a peer
// has not acknowledged, kMaxUnacked packets, and this fits well inside).
constexpr std::size_t kMaxSnapshotBytes = static_cast<std::size_t>(kind::kSnapshotPieceBytes) * (kMaxUnacked - 512);
// Tries of a machine that lost its host in a game it may come back to (a
// second apart by default: NetTiming::rejoinRetryMs).
constexpr int kRejoinTries = 30;

}  // namespace

// --- Host --------------------------------------------------------------------

void CLobby::NoteDeparted(const PeerEntry& e) {
    // Drops every pending return for this peer first, so a machine lost in the middle of coming
    // back leaves no stale entry behind, even when its seat is not kept below.
    rejoins_.erase(std::remove_if(rejoins_.begin(), rejoins_.end(), [&](const Rejoin& r) { return r.peerId == e.id; }),
                   rejoins_.end());
    // A peer that was itself still coming back holds no seat of its own yet, so its loss must not
    // overwrite the seat record kept from the earlier departure.
    if (!world_.AllowRejoin || !GameRunning() || e.rejoining != 0) return;
    if (e.playerNumber < 1 || e.playerNumber > 4 || e.token == 0) return;
    // The token kept here is what HostRejoin later compares against; name, title and user id are
    // kept so the returning peer can be given them back.
    departed_[e.playerNumber] = DepartedSeat{e.token, e.name, e.title, e.userId};
    plat::LogPrintf("net: seat %d may come back to the game later\n", e.playerNumber);
}

void CLobby::HostRejoin(const QueuedPacket& q) {
    PeerEntry* peer = conn_.FindPeerByHandle(q.handle);
    // Only a fresh connection that has not entered and is not the first entry of the peer list may
    // ask for a seat.
    if (peer == nullptr || peer->entered || peer == &conn_.Peers().front()) {
        ++rejected_;
        return;
    }
    const Packet& p = q.packet;
    const int seat = p.Value[0];
    // The 64-bit seat token arrives split across two 32-bit values.
    const std::uint64_t token = TokenOf(p.Value[1], p.Value[2]);
    const int h = q.handle;
    // Returns are possible only while the battle is in state 1; any other state refuses with the
    // reason that nobody may come back now.
    const bool open = world_.AllowRejoin && GameRunning() && world_.Battle && world_.Battle->State == 1 && seat >= 1 &&
                      seat <= 4 && token != 0;
    if (open) {
        // The seat's machine may be lost without this host knowing it yet,
        // or an earlier try may hang: the token says who comes back.
        PeerEntry* old = conn_.FindPeerByPlayer(seat);
        // An older connection on the same seat is removed only if it shows the same token, so a
        // different machine cannot push out the seat's holder by naming its seat.
        if (old != nullptr && old != &conn_.Peers().front() && old->handle != h && old->token == token)
            conn_.RemovePeer(old->handle, false);
        // Iterates a copy of rejoins_, so the loop stays valid if RemovePeer changes the list.
        for (const Rejoin& r : std::vector<Rejoin>(rejoins_))
            if (r.seat == seat)
                if (PeerEntry* earlier = conn_.FindPeerById(r.peerId); earlier != nullptr && earlier->handle != h)
                    conn_.RemovePeer(earlier->handle, false);
        // Looked up again because the removals above may have changed the peer list that the
        // earlier pointer pointed into.
        peer = conn_.FindPeerByHandle(h);
    }
    const DepartedSeat d = open ? departed_[seat] : DepartedSeat{};
    // A seat that was never recorded has token 0, so it is refused even when the token sent is
    // nonzero.
    if (peer == nullptr || d.token == 0 || d.token != token) {
        plat::LogPrintf("net: connection %d asked to come back to seat %d; refused (%s)\n", h, seat,
                        !open ? "the game lets nobody back now" : d.token == 0 ? "the seat is not waiting" : "a wrong token");
        conn_.SendToHandle(kind::kRefuseRunning, h, 0, 0, 0);
        return;
    }
    peer->entered = 1;
    peer->name = d.name;
    peer->title = d.title;
    peer->userId = d.userId;
    peer->token = token;
    // With no seat number, nothing the peer sends is taken as that seat's moves; the computer
    // player keeps the seat until RejoinFrame hands it back.
    peer->playerNumber = kNoSeat;   // until the seat is handed back
    peer->rejoining = 1;
    peer->rejoinSeat = seat;
    conn_.SendToHandle(kind::kAccepted, h, peer->id, 0, 0);
    // A copy, so the notices below do not depend on the peer entry staying where it is.
    const PeerEntry back = *peer;
    // First the newcomer learns of everyone already in; then the others learn of it, except peers
    // that are themselves at rejoining stage 1.
    for (const PeerEntry& e : conn_.Peers())
        if (e.handle != h && e.entered) SendEntryNotice(h, e);
    for (const PeerEntry& e : conn_.Peers())
        if (e.handle != h && e.entered && e.rejoining != 1) SendEntryNotice(e.handle, back);
    conn_.SendToHandle(kind::kRejoined, h, seat, back.id, 0);
    // RejoinFrame takes this entry on from here; it sends the game so far once the table is quiet.
    rejoins_.push_back(Rejoin{back.id, seat});
    plat::LogPrintf("net: seat %d is coming back on connection %d\n", seat, h);
}

bool CLobby::TableQuiet() {
    const CBattle* b = world_.Battle.get();
    // Quiet means that the battle is running, no deal is held, no defence query is open, and no
    // seat is waiting on a choice, a curse or an ask.
    if (world_.State != 2 || b == nullptr || b->State != 1 || holdForDeal_ || defenceQueryActive_) return false;
    for (int s = 1; s <= 4; ++s)
        if (askedChoice_[s] != 0 || askedCurse_[s] != 0 || world_.AskedSeats[s] != 0) return false;
    // Packets still waiting in the client queue, or game or ask events in either main queue, would
    // change the game after the recording was taken.
    if (!conn_.ClientQueue().Empty()) return false;
    for (int q : {kMainQueue, kMainDelayed})
        for (const EvPack& r : queues_.Queue(q))
            if (IsGameOrAsk(r)) return false;
    return true;
}

void CLobby::SendGameSoFar(PeerEntry& peer, Rejoin& r) {
    const GameReplay* game = world_.Recording();
    const std::string bytes = game != nullptr ? EncodeReplay(*game) : std::string();
    // An empty encoding also covers a missing recording. On either failure the peer is dropped and
    // the computer player keeps the seat.
    if (bytes.empty() || bytes.size() > kMaxSnapshotBytes) {
        plat::LogPrintf("net: the game so far (%zu bytes) cannot be sent; seat %d stays with the computer\n",
                        bytes.size(), r.seat);
        conn_.RemovePeer(peer.handle, true);
        return;
    }
    const int h = peer.handle;
    // Splits the bytes into packets of at most kSnapshotPieceBytes each; for example, two full
    // pieces plus 10 bytes go out as three packets, the last with Value[0] = 10.
    for (std::size_t at = 0; at < bytes.size(); at += kind::kSnapshotPieceBytes) {
        const std::size_t n = std::min<std::size_t>(kind::kSnapshotPieceBytes, bytes.size() - at);
        Packet piece;
        piece.Kind = kind::kSnapshot;
        piece.Sender = -1;
        piece.Value[0] = static_cast<std::int32_t>(n);
        // Each piece fills Text first and spills any rest into Value[1] onward; ClientSnapshot
        // reassembles it in the same order.
        const std::size_t inText = std::min(n, sizeof piece.Text);
        std::memcpy(piece.Text, bytes.data() + at, inText);
        if (n > inText) std::memcpy(&piece.Value[1], bytes.data() + at + inText, n - inText);
        conn_.SendPacket(h, piece);
    }
    // Taken at the same quiet moment as the encoding, so the returning machine must reach exactly
    // this value after applying the records.
    r.checksum = world_.Checksum();
    Packet end;
    end.Kind = kind::kSnapshotEnd;
    end.Sender = -1;
    end.Value[0] = static_cast<std::int32_t>(game->Records.size());
    end.Value[1] = static_cast<std::int32_t>(r.checksum);
    end.Value[2] = static_cast<std::int32_t>(bytes.size());
    // Seats 1 to 4 go in Value[3] to Value[6] as handle times two plus a computer bit: handle 5
    // played by the computer becomes 11, and played by a person becomes 10.
    for (int s = 1; s <= 4; ++s)
        if (const CGamePlayer* rec = world_.FindPlayerD("CLobby", __LINE__, s, true)) end.Value[2 + s] = rec->Handle * 2 + (rec->IsCPU ? 1 : 0);
    conn_.SendPacket(h, end);
    // Stage 2 means the peer is now expected to answer with kCaughtUp; HostCaughtUp accepts only
    // entries at this stage.
    peer.rejoining = 2;
    r.stage = 2;
    plat::LogPrintf("net: sent seat %d the game so far: %zu records, %zu bytes\n", r.seat, game->Records.size(),
                    bytes.size());
}

void CLobby::HostCaughtUp(const QueuedPacket& q) {
    PeerEntry* peer = conn_.FindPeerByHandle(q.handle);
    auto r = peer == nullptr ? rejoins_.end()
                             : std::find_if(rejoins_.begin(), rejoins_.end(),
                                            [&](const Rejoin& x) { return x.peerId == peer->id && x.stage == 2; });
    if (r == rejoins_.end()) {
        ++rejected_;
        return;
    }
    // Value[0] carries the returning machine's own verdict and Value[1] its checksum; both must
    // agree with what the host recorded when it sent the game.
    if (q.packet.Value[0] != 1 || static_cast<std::uint32_t>(q.packet.Value[1]) != r->checksum) {
        plat::LogPrintf("net: seat %d did not come to the same game (checksum %08x, here %08x); it stays with the computer\n",
                        r->seat, static_cast<unsigned>(q.packet.Value[1]), static_cast<unsigned>(r->checksum));
        rejoins_.erase(r);
        conn_.RemovePeer(peer->handle, true);
        return;
    }
    r->stage = 3;
    // The seat is handed back only after the turn counter moves past this value, that is, at a
    // later turn boundary.
    r->turnAt = world_.Battle ? world_.Battle->TurnCounter : 0;
}

void CLobby::RejoinFrame() {
    // Indexes by position because entries are erased during the loop; i advances only when nothing
    // is erased.
    for (std::size_t i = 0; i < rejoins_.size() && conn_.Mode() == 2;) {
        Rejoin& r = rejoins_[i];
        PeerEntry* peer = conn_.FindPeerById(r.peerId);
        if (peer == nullptr) {
            rejoins_.erase(rejoins_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (!GameRunning()) {
            // The game ended before the seat could be handed back.
            const int h = peer->handle;
            rejoins_.erase(rejoins_.begin() + static_cast<std::ptrdiff_t>(i));
            conn_.RemovePeer(h, true);
            continue;
        }
        const CBattle* b = world_.Battle.get();
        // Stage 1 waits for a quiet table. After a failed send the peer is removed, and a later
        // pass drops this entry once the peer can no longer be found.
        if (r.stage == 1 && TableQuiet()) {
            SendGameSoFar(*peer, r);
        } else if (r.stage == 3 && b != nullptr && b->TurnCounter > r.turnAt && b->CurrentPlayerNumber != r.seat &&
                   TableQuiet()) {
            // A turn boundary, and the seat owes nothing: it is the player's again.
            const int seat = r.seat;
            // Clearing the rejoin markers and setting the seat number makes this peer's packets
            // count as the seat's own from now on.
            peer->rejoining = 0;
            peer->rejoinSeat = 0;
            peer->playerNumber = seat;
            // Clearing the kept seat means the same token cannot be used to come back again.
            departed_[seat] = DepartedSeat{};
            Packet n;
            n.Kind = kind::kSeatBack;
            n.Sender = -1;
            n.Value[0] = seat;
            n.Value[1] = peer->id;
            // Erased before broadcasting, after seat was copied out, since r is not used once its
            // entry is gone.
            rejoins_.erase(rejoins_.begin() + static_cast<std::ptrdiff_t>(i));
            conn_.Broadcast(n, -1);
            plat::LogPrintf("net: seat %d is played by its player again\n", seat);
            continue;
        }
        ++i;
    }
}

// --- Every machine -------------------------------------------------------------

void CLobby::ClientSeatBack(const Packet& p) {
    const int seat = p.Value[0];
    // Ignored outside a running game (state 2) or for a seat outside 1 to 4.
    CGamePlayer* rec = (seat >= 1 && seat <= 4 && world_.State == 2) ? world_.FindPlayerD("CLobby::ClientSeatBack", __LINE__, seat, true) : nullptr;
    if (rec == nullptr) {
        ++rejected_;
        return;
    }
    // Value[1] is the returning peer's id, and it becomes the seat's handle before the seat is
    // made a person's again.
    rec->Handle = p.Value[1];
    world_.MakePerson(rec);
    // On the returning machine itself this ends the wait that FinishCatchUp started and resets the
    // try count for any later loss.
    if (seat == conn_.OwnPlayerNumber() && catchUp_ == CatchUp::Waiting) {
        catchUp_ = CatchUp::None;
        rejoinTries_ = 0;
        plat::LogPrintf("net: this machine plays seat %d again\n", seat);
    }
    char text[160];
    // Every machine shows a notice naming the returning player.
    std::snprintf(text, sizeof text, "%s が復帰しました。", rec->Name.c_str());
    RulesUi().ShowNotice(text, 180);
}

// --- The returning machine --------------------------------------------------------

bool CLobby::RejoinPossible() const {
    // Coming back needs a client in a running game whose battle has not reached state 2, a token,
    // and a seat kept by KeepRejoinTicket.
    return !conn_.IsHost() && world_.AllowRejoin && world_.State == 2 &&
           !(world_.Battle && world_.Battle->State == 2) && conn_.OwnToken() != 0 && rejoinSeat_ >= 1 &&
           rejoinSeat_ <= 4;
}

void CLobby::ScheduleRejoin() {
    // After kRejoinTries tries the machine gives up and leaves; CatchUpFailed forces this path by
    // setting the count to the limit.
    if (rejoinTries_ >= kRejoinTries) {
        plat::LogPrintf("net: the seat could not be taken back\n");
        catchUp_ = CatchUp::None;
        LeaveLostHost();
        return;
    }
    rejoinAtMs_ = plat::GetNowCount() + std::max(conn_.Timing().rejoinRetryMs, 0);
    // A rejoinAtMs_ of 0 means no try is scheduled (TryRejoin clears it to 0), so a computed time
    // of 0 is moved to 1.
    if (rejoinAtMs_ == 0) rejoinAtMs_ = 1;
}

void CLobby::TryRejoin() {
    rejoinAtMs_ = 0;
    ++rejoinTries_;
    const GameReplay* game = world_.Recording();
    // Tells the host how many records this machine has already applied; with no recording, this is
    // 0.
    const int applied = game != nullptr ? static_cast<int>(game->Records.size()) : 0;
    snapshot_.clear();
    // A nonzero result schedules another try, which counts against kRejoinTries.
    if (conn_.StartRejoin(rejoinSeat_, conn_.OwnToken(), applied) == 0) {
        catchUp_ = CatchUp::Asked;
        reconnectAtMs_ = 0;
    } else {
        ScheduleRejoin();
    }
}

void CLobby::ClientRejoined(const Packet& p) {
    if (catchUp_ != CatchUp::Asked || p.Value[0] != rejoinSeat_) {
        ++rejected_;
        return;
    }
    // The seat number is set here so that KeepRejoinTicket can save it once the catch-up succeeds.
    conn_.SetOwnPlayerNumber(rejoinSeat_);
    // What this machine sent before it was lost will not come back: the
    // host's records stand in for it.
    ownInFlight_ = 0;
    snapshot_.clear();
    catchUp_ = CatchUp::Receiving;
}

void CLobby::ClientSnapshot(const Packet& p) {
    const int n = p.Value[0];
    // Rejects pieces of a bad size and any total beyond what the host would ever send.
    if (catchUp_ != CatchUp::Receiving || n <= 0 || n > kind::kSnapshotPieceBytes ||
        snapshot_.size() + static_cast<std::size_t>(n) > kMaxSnapshotBytes) {
        ++rejected_;
        // Fails the whole catch-up only while receiving, so stray pieces at other times are just
        // counted.
        if (catchUp_ == CatchUp::Receiving) CatchUpFailed("the game so far came damaged");
        return;
    }
    const std::size_t inText = std::min<std::size_t>(static_cast<std::size_t>(n), sizeof p.Text);
    snapshot_.append(p.Text, inText);
    snapshot_.append(reinterpret_cast<const char*>(&p.Value[1]), static_cast<std::size_t>(n) - inText);
}

void CLobby::ClientSnapshotEnd(const Packet& p) {
    if (catchUp_ != CatchUp::Receiving) {
        ++rejected_;
        return;
    }
    GameReplay game;
    std::string error;
    // Three checks: the byte count the host reported, a clean decode, and the record count the
    // host reported.
    if (static_cast<std::size_t>(p.Value[2]) != snapshot_.size() ||
        DecodeReplay(snapshot_, "the host's game", &game, &error) != 0 ||
        game.Records.size() != static_cast<std::size_t>(p.Value[0])) {
        // The decoder's own message is used when it gave one.
        CatchUpFailed(error.empty() ? "the game so far came incomplete" : error.c_str());
        return;
    }
    snapshot_.clear();
    // Releases the buffer, which may have been near kMaxSnapshotBytes.
    snapshot_.shrink_to_fit();
    expectedChecksum_ = static_cast<std::uint32_t>(p.Value[1]);
    for (int s = 1; s <= 4; ++s) seatTable_[s] = p.Value[2 + s];
    // Read before CatchUp, whose work may change the world state; a fresh world also needs
    // GO_TO_GAME posted below.
    const bool fresh = world_.State != 2;
    if (world_.CatchUp(game, rejoinSeat_) != 0) {
        CatchUpFailed("this machine's game is not the host's");
        return;
    }
    UseGameLimits(StartRecord::FromText(game.Start.Text).PlayerCount);
    for (int s = 1; s <= 4; ++s) {
        CGamePlayer* rec = world_.FindPlayerD("CLobby", __LINE__, s, true);
        if (rec == nullptr || s == rejoinSeat_) continue;
        // Decodes the host's seat table (handle = value / 2, computer bit = value & 1); this
        // machine's own seat is skipped, as it stays with its player.
        rec->Handle = seatTable_[s] / 2;
        // Only turns a seat into a computer one; a seat the host shows as a person's keeps
        // whatever it is here.
        if ((seatTable_[s] & 1) != 0 && !rec->IsCPU) world_.MakeCpu(rec);
    }
    if (fresh) queues_.Post(EVKIND::GO_TO_GAME);
    catchUp_ = CatchUp::Feeding;
    plat::LogPrintf("net: catching up with %zu records\n", game.Records.size());
}

void CLobby::FinishCatchUp() {
    // The feed started by the Feeding stage is stopped before the checksum is taken, so the result
    // reflects every applied record.
    world_.StopFeed();
    const std::uint32_t here = world_.Checksum();
    Packet p;
    p.Kind = kind::kCaughtUp;
    p.Sender = kNoSeat;   // the seat is not this machine's until it is handed back
    // The host checks this verdict and the checksum itself, so a mismatch is reported as well as
    // handled here.
    p.Value[0] = here == expectedChecksum_ ? 1 : 0;
    p.Value[1] = static_cast<std::int32_t>(here);
    conn_.SendPacket(conn_.ConnectionHandle(), p);
    if (here != expectedChecksum_) {
        CatchUpFailed("the game here did not come out as the host's");
        return;
    }
    catchUp_ = CatchUp::Waiting;
    // Saves the ticket only after a verified catch-up, using the seat set in ClientRejoined.
    KeepRejoinTicket();
    plat::LogPrintf("net: caught up (checksum %08x); waiting for the seat\n", here);
}

void CLobby::CatchUpFailed(const char* why) {
    plat::LogPrintf("net: coming back failed: %s\n", why);
    catchUp_ = CatchUp::None;
    snapshot_.clear();
    // Setting the count to the limit makes any later ScheduleRejoin give up, since a retry would
    // rebuild the same mismatched game.
    rejoinTries_ = kRejoinTries;   // the same game will not come out otherwise on a new try
    RemoveRejoinTicket(ticketPath_);
    // The feed is stopped only while a game and battle exist to be fed.
    if (world_.State == 2 && world_.Battle) world_.StopFeed();
    LeaveLostHost();
}

void CLobby::KeepRejoinTicket() {
    // Only clients with a token keep a ticket; the host never does.
    if (conn_.IsHost() || conn_.OwnToken() == 0) return;
    rejoinSeat_ = conn_.OwnPlayerNumber();
    if (rejoinSeat_ < 1 || rejoinSeat_ > 4) return;
    RejoinTicket t;
    t.host = conn_.HostAddress();
    t.port = conn_.Port();
    t.seat = rejoinSeat_;
    t.token = conn_.OwnToken();
    // ticketKept_ is true only when the save returned 0, and DropRejoinTicket checks this flag
    // before removing the ticket.
    ticketKept_ = SaveRejoinTicket(t, ticketPath_) == 0;
}

void CLobby::DropRejoinTicket() {
    // Does nothing unless a ticket was saved here or this join came from one (rejoinOnJoin_).
    if (!ticketKept_ && !rejoinOnJoin_) return;
    RemoveRejoinTicket(ticketPath_);
    ticketKept_ = false;
    rejoinOnJoin_ = false;
}

}  // namespace net

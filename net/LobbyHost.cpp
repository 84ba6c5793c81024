// The host's server side: entries, seats, readiness, the start, the variant
// order, the relay of every player's actions and the exchanges the host
// referees (defence queries, forced choices, curse reveals, end-of-game
// acknowledgements).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "net/Lobby.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "rules/Battle.h"
#include "rules/EventCheck.h"
#include "rules/EventKinds.h"
#include "rules/MatchService.h"
#include "rules/RulesUi.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace net {

namespace {

constexpr int kAckFrames = 1200;
constexpr std::size_t kMaxBeforeDeal = 256;  // a flood before the deal is cut off
constexpr int kDefenceSkipped = 256;

int SeatedCount(const std::vector<PeerEntry>& peers) {
    int n = 0;
    for (const PeerEntry& e : peers)
        if (e.playerNumber != kNoSeat) ++n;
    return n;
}

}  // namespace

void CLobby::ServerDispatch() {
    PacketQueue& q = conn_.ServerQueue();
    while (!q.Empty() && conn_.Mode() == 2) {
        const QueuedPacket cur = q.Front();
        q.Pop();
        PeerEntry* peer = conn_.FindPeerByHandle(cur.handle);
        if (peer == nullptr) continue;  // removed since it was read
        const Packet& p = cur.packet;
        // Until its entry is accepted a connection may only ask to enter.
        if (!peer->entered && p.Kind != kind::kEntry && p.Kind != kind::kRejoin && peer != &conn_.Peers().front()) {
            ++rejected_;
            continue;
        }
        switch (p.Kind) {
        case kind::kEntry: HostEntry(cur); break;
        case kind::kRejoin: HostRejoin(cur); break;
        case kind::kCaughtUp: HostCaughtUp(cur); break;
        case kind::kTakeSeat:
            if (peer->playerNumber == kNoSeat) HostSeat(*peer, 0);
            break;
        case kind::kLeaveSeat: HostLeaveSeat(*peer); break;
        case kind::kReady: HostReady(*peer, true); break;
        case kind::kNotReady: HostReady(*peer, false); break;
        case kind::kStart: HostStart(cur); break;
        case kind::kGameEndAck: HostGameEndAck(p); break;
        case kind::kVariantChoice: HostVariantChoice(cur); break;
        case kind::kCurseReveal: HostCurseReveal(p); break;
        case kind::kDefenceQuery: HostDefenceQuery(p); break;
        case kind::kDefenceAnswer: HostDefenceAnswer(p); break;
        case kind::kForcedChoice: HostForcedChoice(p); break;
        default:
            if (int relayed = RelayedKindOf(p.Kind); relayed != 0) {
                if (!RelayAllowed(p) || !AnswerAllowed(p)) {
                    // Its sender waits for it to come back: tell it that it will not.
                    if (RelayHandsBack(p.Kind)) conn_.SendToHandle(kind::kNotRelayed, cur.handle, p.Kind, 0, 0);
                    break;
                }
                if (holdForDeal_) {
                    if (beforeDeal_.size() < kMaxBeforeDeal) {
                        beforeDeal_.push_back(p);
                    } else {
                        ++rejected_;
                        if (RelayHandsBack(p.Kind)) conn_.SendToHandle(kind::kNotRelayed, cur.handle, p.Kind, 0, 0);
                    }
                    break;
                }
                conn_.Relay(p, relayed, RelayHandsBack(p.Kind));
            }
            break;  // 9 and 24 are ignored
        }
    }
}

bool CLobby::RelayAllowed(const Packet& p) {
    const EventKindInfo* row = FindEventKindByRelay(p.Kind);
    if (row == nullptr) return true;  // screen records (view kinds) change no game
    EvPack r;
    r.Kind = row->kind;
    r.Sender = p.Sender;
    std::memcpy(r.Text, p.Text, sizeof r.Text);
    std::memcpy(r.Value, p.Value, sizeof r.Value);
    const EvFault f = CheckGameRecord(world_, r, true);
    if (f == EvFault::None) return true;
    ++rejected_;
    if (rejected_ <= 64)
        plat::LogPrintf("[SERVER] not relayed: %s (request %d) from seat %d: %s\n", row->name, p.Kind, p.Sender,
                        EvFaultName(f));
    return false;
}

// --- Lobby ---------------------------------------------------------------------

void CLobby::SendEntryNotice(int toHandle, const PeerEntry& about) {
    Packet n;
    n.Kind = kind::kEntryNotice;
    n.Sender = about.playerNumber;
    sjis::ToField(about.name, n.Text, 32);
    sjis::ToField(about.title, n.Text + 32, 32);
    n.Value[0] = about.id;
    n.Value[1] = about.playerNumber != kNoSeat ? about.ready : 0;
    n.Value[2] = about.userId;
    conn_.SendPacket(toHandle, n);
}

void CLobby::HostEntry(const QueuedPacket& q) {
    PeerEntry* peer = conn_.FindPeerByHandle(q.handle);
    if (peer == nullptr) {
        conn_.SendToHandle(kind::kRefuseError, q.handle, 0, 0, 0);
        return;
    }
    const Packet& p = q.packet;
    // Once in, an entry again changes nothing and tells nobody anything.
    if (peer->entered) {
        ++rejected_;
        return;
    }
    peer->name = sjis::CutToChars(sjis::FromField(p.Text, 32), 7);
    peer->title = sjis::FromField(p.Text + 32, 32);
    peer->userId = p.Value[1];
    peer->serviceLevel = p.Value[5];
    const int h = q.handle;
    if (p.Value[0] != kProtocolVersion) {
        conn_.SendToHandle(kind::kRefuseVersion, h, 0, 0, 0);
        return;
    }
    if (world_.PasswordRoom && std::memcmp(p.Text + 64, world_.RoomPassword, sizeof world_.RoomPassword) != 0) {
        conn_.SendToHandle(kind::kRefusePassword, h, p.Value[4], 0, 0);
        return;
    }
    if (world_.State == 2) {
        conn_.SendToHandle(kind::kRefuseRunning, h, 0, 0, 0);
        return;
    }
    if (world_.MatchingRoom) {
        if (std::max(SeatedCount(conn_.Peers()), static_cast<int>(world_.Players.size())) >= 4) {
            conn_.SendToHandle(kind::kRefuseFull, h, 0, 0, 0);
            return;
        }
        if (p.Value[3] != 1) {
            conn_.SendToHandle(kind::kRefuseRanked, h, 0, 0, 0);
            return;
        }
    }
    conn_.SendToHandle(kind::kAccepted, h, peer->id, 0, 0);
    peer->entered = 1;
    // Copies: sending never changes the list, but the newcomer's entry is read
    // while the others are walked.
    const PeerEntry newcomer = *peer;
    for (const PeerEntry& e : conn_.Peers())
        if (e.handle != h && e.entered) SendEntryNotice(h, e);
    for (const PeerEntry& e : conn_.Peers())
        if (e.handle != h && e.entered) SendEntryNotice(e.handle, newcomer);
    if (world_.MatchingRoom) {
        PeerEntry* again = conn_.FindPeerByHandle(h);
        if (again == nullptr || HostSeat(*again, 1) != 0) conn_.SendToHandle(kind::kRefuseError, h, 0, 0, 0);
    }
    BroadcastSettings();
}

int CLobby::HostSeat(PeerEntry& peer, int ready) {
    if (peer.playerNumber != kNoSeat) return 0;
    if (world_.State != 1) return -1;  // seats are taken in the lobby only
    bool used[5] = {};
    for (const PeerEntry& e : conn_.Peers())
        if (e.playerNumber >= 1 && e.playerNumber <= 4) used[e.playerNumber] = true;
    int number = 0;
    for (int n = 1; n <= 4 && number == 0; ++n)
        if (!used[n]) number = n;
    if (number == 0) {
        conn_.SendToHandle(kind::kSeatRefused, peer.handle, 0, 0, 0);
        return -1;
    }
    peer.playerNumber = number;
    peer.ready = ready;
    Packet s;
    s.Kind = kind::kSeated;
    s.Sender = peer.id;
    s.Value[0] = peer.id;
    s.Value[1] = number;
    s.Value[2] = peer.userId;
    s.Value[3] = world_.MatchingRoom ? 1 : 0;
    conn_.Broadcast(s, -1);
    // The seat's token goes to its machine alone: a connection that comes
    // back during a game proves the seat with it.
    peer.token = NewSeatToken();
    conn_.SendToHandle(kind::kSeatGranted, peer.handle, number, static_cast<std::int32_t>(peer.token & 0xFFFFFFFFu),
                       static_cast<std::int32_t>(peer.token >> 32));
    return 0;
}

void CLobby::HostLeaveSeat(PeerEntry& peer) {
    if (peer.playerNumber == kNoSeat || world_.State != 1) return;
    peer.playerNumber = kNoSeat;
    peer.token = 0;
    peer.ready = 0;
    Packet n;
    n.Kind = kind::kStood;
    n.Sender = peer.id;
    conn_.Broadcast(n, -1);
}

void CLobby::HostReady(PeerEntry& peer, bool ready) {
    if (peer.playerNumber == kNoSeat || world_.State != 1) return;
    peer.ready = ready ? 1 : 0;
    Packet n;
    n.Kind = ready ? kind::kReadyNotice : kind::kNotReadyNotice;
    n.Sender = peer.id;
    conn_.Broadcast(n, -1);
}

void CLobby::BroadcastSettings() {
    Packet s;
    s.Kind = kind::kSettings;
    s.Sender = -1;
    // 16-bit values at packet offsets 12..38 (text offsets 4..30).
    char* t = s.Text + 4;
    PutU16(t, 0, static_cast<unsigned>(world_.PlayerCount));
    PutU16(t, 2, static_cast<unsigned>(world_.SupplySetNumber));
    for (int i = 0; i < 10; ++i) PutU16(t, 4 + 2 * i, static_cast<unsigned>(world_.MarketIds[i]));
    PutU16(t, 24, static_cast<unsigned>(world_.ExtraRule));
    PutU16(t, 26, static_cast<unsigned>(world_.VariantRule));
    conn_.Broadcast(s, -1);
}

void CLobby::HostStart(const QueuedPacket& q) {
    // Only the host's own lobby frame starts the game.
    if (conn_.Peers().empty() || q.handle != conn_.Peers().front().handle || world_.State != 1) {
        ++rejected_;
        return;
    }
    int seatedReady = 0;
    for (const PeerEntry& e : conn_.Peers())
        if (e.playerNumber != kNoSeat && e.ready) ++seatedReady;
    const int records = static_cast<int>(world_.Players.size());
    if (records == 0 || seatedReady != records) return;
    world_.PlayerCount = std::clamp(std::max(world_.PlayerCount, records), 1, 4);
    // A market card the card master lacks (damaged data) cannot be dealt:
    // the game is not started, and the lobby says why.
    for (int id : world_.MarketIds)
        if (!world_.CardData.empty() && !FindCardData(world_.CardData, id)) {
            ++rejected_;
            plat::LogPrintf("net: the market card %d is not in the card master; the game is not started\n", id);
            char text[160];
            std::snprintf(text, sizeof text, "サプライのカード %d がカードデータにありません。\nゲームを始められません。", id);
            RulesUi().ShowNotice(text, 300);
            return;
        }
    StartRecord sr;
    // Any seat may start, computer seats included: they are filled when
    // the game starts, after this draw.
    const std::vector<int> seats = world_.SeatsToPlay();
    sr.FirstPlayer = seats[static_cast<std::size_t>(plat::EffectRandom().Uniform(static_cast<int>(seats.size()) - 1))];
    sr.Seed = seedOverride_ >= 0 ? (seedOverride_ & 0xFFFF) : static_cast<int>(std::time(nullptr) & 0xFFFF);
    sr.PlayerCount = world_.PlayerCount;
    sr.SupplySetNumber = world_.SupplySetNumber;
    for (int i = 0; i < 10; ++i) sr.Market[i] = world_.MarketIds[i];
    sr.ExtraRule = world_.ExtraRule;
    sr.VariantRule = world_.VariantRule;
    sr.Registered = world_.Registered;
    sr.MatchingRoom = world_.MatchingRoom;
    sr.HostSeat = conn_.OwnPlayerNumber();
    // Matching rooms keep their own clocks.
    sr.TurnLimit = world_.MatchingRoom ? 0 : std::clamp(Cfg().TURN_LIMIT, 0, 600);
    sr.AllowRejoin = !world_.MatchingRoom && Cfg().ALLOW_REJOIN ? 1 : 0;
    for (DepartedSeat& d : departed_) d = DepartedSeat{};
    rejoins_.clear();
    Packet s;
    s.Kind = kind::kStartGame;
    s.Sender = 1;
    sr.ToText(s.Text);
    conn_.Broadcast(s, -1);
    UseGameLimits(sr.PlayerCount);
    holdForDeal_ = true;
    beforeDeal_.clear();
    std::fill(std::begin(askedChoice_), std::end(askedChoice_), 0);
    std::fill(std::begin(askedCurse_), std::end(askedCurse_), 0);
    if (world_.VariantRule) {
        for (int seat = 1; seat <= 4; ++seat) {
            bool exists = false;
            for (const PlayerPtr& pl : world_.Players)
                if (pl && pl->PlayerNumber == seat) exists = true;
            world_.VariantChoice[seat - 1] = exists ? -1 : 9;
        }
    }
}

void CLobby::UseGameLimits(int playerCount) {
    // The computer players fill the free seats lowest first up to the player
    // count, so the highest seat is the count or a higher seat taken in the lobby.
    int highest = std::clamp(playerCount, 1, 4);
    for (const PlayerPtr& p : world_.Players)
        if (p && p->PlayerNumber >= 1 && p->PlayerNumber <= 4) highest = std::max(highest, p->PlayerNumber);
    RequestLimits limits = conn_.Limits();
    limits.playerLimit = highest + 1;
    conn_.SetRequestLimits(limits);
}

void CLobby::HostVariantChoice(const QueuedPacket& q) {
    // Only a seat still to choose, in a game of the variant rule, chooses.
    const int seat = q.packet.Sender;
    if (!world_.VariantRule || seat < 1 || seat > 4 || world_.VariantChoice[seat - 1] != -1) {
        ++rejected_;
        if (rejected_ <= 64) plat::LogPrintf("[SERVER] refused variant choice from seat %d\n", seat);
        return;
    }
    world_.VariantChoice[seat - 1] = q.packet.Value[0];
    VariantOrderCheck();
}

void CLobby::VariantOrderCheck() {
    for (int c : world_.VariantChoice)
        if (c == -1) return;
    plat::Random& rnd = plat::EffectRandom();
    int choice[4];
    for (int s = 0; s < 4; ++s) {
        choice[s] = world_.VariantChoice[s];
        if (s + 1 > world_.PlayerCount)
            choice[s] = -1;
        else if (choice[s] == 9)
            choice[s] = rnd.Uniform(3);
    }
    int order[4] = {1, 2, 3, 4};
    for (int i = 0; i < 4; ++i) std::swap(order[i], order[rnd.Uniform(3)]);
    int position[4] = {};
    int next = 1;
    for (int c = 3; c >= 0; --c)
        for (int seat : order)
            if (choice[seat - 1] == c) position[seat - 1] = next++;
    Packet n;
    n.Kind = kind::kVariantOrder;
    n.Sender = -1;
    for (int s = 0; s < 4; ++s) {
        n.Value[s] = choice[s];
        n.Value[4 + s] = position[s];
    }
    conn_.Broadcast(n, -1);
    DealSent();
    // Consumed: a later departure must not send the order again.
    std::fill(std::begin(world_.VariantChoice), std::end(world_.VariantChoice), -1);
}

void CLobby::SendDealNotice() {
    if (!conn_.IsHost() || conn_.Mode() != 2) return;
    Packet n;
    n.Kind = kind::kVariantOrder;
    n.Sender = -1;
    conn_.Broadcast(n, -1);
    DealSent();
}

void CLobby::DealSent() {
    holdForDeal_ = false;
    std::vector<Packet> waiting;
    waiting.swap(beforeDeal_);
    for (const Packet& p : waiting) conn_.Relay(p, RelayedKindOf(p.Kind), RelayHandsBack(p.Kind));
}

// --- The exchanges the host referees ---------------------------------------------------

// Every machine learns that a seat is asked before the seat does, in the
// order of the game's records: only then does its answer count anywhere.
int CLobby::AskSeat(int playerNumber, int askedCode, int kindToSend, int v0, int v1) {
    if (playerNumber >= 1 && playerNumber <= 4) {
        Packet n;
        n.Kind = kind::kSeatsAsked;
        n.Sender = -1;
        n.Value[playerNumber] = askedCode;
        conn_.Broadcast(n, -1);
    }
    return SendToSeat(playerNumber, kindToSend, v0, v1, 0);
}

int CLobby::SendToSeat(int playerNumber, int kindToSend, int v0, int v1, int v2) {
    PeerEntry* peer = conn_.FindPeerByPlayer(playerNumber);
    if (peer == nullptr) return -1;
    return conn_.SendToHandle(kindToSend, peer->handle, v0, v1, v2);
}

// A referee request comes from the machine of the player whose card asks it:
// the current player (or one about to be, while the end of a turn is still
// on its way through this machine's queue), once the cards are dealt.
bool CLobby::RefereeRequestAllowed(const Packet& p, int attacker) {
    const CBattle* b = world_.Battle.get();
    bool ok = b != nullptr && world_.State == 2 && b->State == 1 && SenderControls(world_, p.Sender, attacker);
    if (ok && attacker != b->CurrentPlayerNumber && !world_.TurnChangePending()) ok = false;
    if (!ok) {
        ++rejected_;
        if (rejected_ <= 64)
            plat::LogPrintf("[SERVER] refused request %d from seat %d: not the attacking seat\n", p.Kind, p.Sender);
    }
    return ok;
}

bool CLobby::AnswerAllowed(const Packet& p) {
    int* asked = p.Kind == RelayCodeOf(EVKIND::FORCED_CHOICE_DONE) ? askedChoice_
                 : p.Kind == RelayCodeOf(EVKIND::CURSE_ANSWER)     ? askedCurse_
                                                                   : nullptr;
    if (asked == nullptr) return true;
    const int seat = p.Value[0];
    if (seat >= 1 && seat <= 4 && asked[seat] && SenderControls(world_, p.Sender, seat)) {
        asked[seat] = 0;
        return true;
    }
    ++rejected_;
    if (rejected_ <= 64) plat::LogPrintf("[SERVER] refused answer %d from seat %d: not asked\n", p.Kind, p.Sender);
    return false;
}

bool CLobby::IsVictim(int seat, int attacker) const {
    if (seat < 1 || seat > 4 || seat == attacker) return false;
    for (const PlayerPtr& pl : world_.Players)
        if (pl && pl->PlayerNumber == seat) return true;
    return false;
}

void CLobby::HostCurseReveal(const Packet& p) {
    const int attacker = world_.Battle ? world_.Battle->CurrentPlayerNumber : 0;
    if (!RefereeRequestAllowed(p, attacker) || !IsVictim(p.Value[0], attacker)) return;
    CGamePlayer* target = world_.FindPlayerD("CLobby::HostCurseReveal", __LINE__, p.Value[0], true);
    if (target == nullptr) return;
    askedCurse_[target->PlayerNumber] = 1;
    if (target->IsCPU)
        referee_->CurseReaction(world_, *target, *this);
    else
        AskSeat(target->PlayerNumber, ASKED::CURSE, kind::kCurseAsk, p.Value[1], target->PlayerNumber);
}

void CLobby::HostForcedChoice(const Packet& p) {
    const int attacker = world_.Battle ? world_.Battle->CurrentPlayerNumber : 0;
    if (!RefereeRequestAllowed(p, attacker) || !IsVictim(p.Value[0], attacker)) return;
    CGamePlayer* target = world_.FindPlayerD("CLobby::HostForcedChoice", __LINE__, p.Value[0], true);
    if (target == nullptr) return;
    askedChoice_[target->PlayerNumber] = 1;
    if (target->IsCPU)
        referee_->ForcedChoice(world_, *target, p.Value[1], *this);
    else
        AskSeat(target->PlayerNumber, ASKED::CHOICE, kind::kForcedAsk, p.Value[1], target->PlayerNumber);
}

void CLobby::HostDefenceQuery(const Packet& p) {
    const int attacker = p.Value[0];
    if (defenceQueryActive_ || !RefereeRequestAllowed(p, attacker)) {
        if (defenceQueryActive_) ++rejected_;
        return;
    }
    const int mode = p.Value[1];
    const int card = p.Value[2];
    const int seats = std::clamp(world_.PlayerCount, 1, 4);
    std::fill(std::begin(world_.AnswerTable), std::end(world_.AnswerTable), 0);
    for (int s = 1; s <= seats; ++s)
        if (s != attacker) world_.AnswerTable[s] = -1;
    defenceQueryActive_ = true;
    lastAttackCard_ = card;
    const bool dropOut = world_.Battle && world_.Battle->DropOutMode;
    for (int s = 1; s <= seats; ++s) {
        if (s == attacker) continue;
        CGamePlayer* pl = world_.FindPlayerD("CLobby::HostDefenceQuery", __LINE__, s, true);
        if (pl == nullptr || pl->PlayerNumber != s) {
            world_.AnswerTable[s] = 0;  // nobody in that seat
        } else if (!pl->InGame && dropOut) {
            world_.AnswerTable[s] = kDefenceSkipped;
        } else if (pl->IsCPU) {
            world_.AnswerTable[s] = referee_->DefenceAnswer(world_, *pl, card);
        } else if (AskSeat(s, ASKED::DEFENCE, kind::kDefenceAsk, mode, card) != 0) {
            world_.AnswerTable[s] = kDefenceSkipped;  // nobody left to ask
        }
    }
    DefenceCompletionCheck();
}

void CLobby::HostDefenceAnswer(const Packet& p) {
    const int seat = p.Sender;
    if (!defenceQueryActive_ || seat < 1 || seat > 4 || world_.AnswerTable[seat] >= 0) {
        ++rejected_;  // nobody asked this seat
        return;
    }
    // One wall card at most, and no bit beyond those a defence sets.
    const int value = p.Value[24];
    const int walls = value & 0x1F;
    if (value < 0 || value > 0x1FF || (walls & (walls - 1)) != 0 || p.Value[25] != seat) {
        ++rejected_;
        plat::LogPrintf("[SERVER] refused defence answer %d from seat %d\n", value, seat);
        return;
    }
    // Every machine shows the walls, the defender's own included: the mark is part of the game.
    conn_.Relay(p, kind::kDefenceReveal, true);
    world_.AnswerTable[seat] = value;
    if (value != 0 && value != kDefenceSkipped) ++Save().Results[seat - 1].use_defense_count;
    DefenceCompletionCheck();
}

void CLobby::DefenceCompletionCheck() {
    if (!defenceQueryActive_) return;
    for (int s = 1; s <= 4; ++s)
        if (world_.AnswerTable[s] < 0) return;
    Packet r;
    r.Kind = kind::kDefenceResult;
    r.Sender = -1;
    r.Value[0] = 1;
    for (int s = 1; s <= 4; ++s) r.Value[s] = world_.AnswerTable[s];
    defenceQueryActive_ = false;
    conn_.Broadcast(r, -1);
}

// --- End of the game -----------------------------------------------------------------

void CLobby::GameEnded() {
    if (!IsHost()) return;
    gameEndSeen_ = true;
    defenceQueryActive_ = false;
    std::fill(std::begin(world_.AnswerTable), std::end(world_.AnswerTable), 1);
    const auto& peers = conn_.Peers();
    for (std::size_t i = 1; i < peers.size(); ++i)
        if (peers[i].playerNumber >= 1 && peers[i].playerNumber <= 4) world_.AnswerTable[peers[i].playerNumber] = 0;
    world_.AckCountdown = kAckFrames;
    ackDeadlineMs_ = plat::GetNowCount() + kAckFrames * 1000 / 60;
    AckCompletionCheck();
}

void CLobby::HostGameEndAck(const Packet& p) {
    const int seat = p.Sender;
    if (world_.AckCountdown <= 0 || seat < 1 || seat > 4) return;  // late acknowledgements are ignored
    world_.AnswerTable[seat] = 1;
    AckCompletionCheck();
}

void CLobby::AckCompletionCheck() {
    if (world_.AckCountdown <= 0) return;
    for (int v : world_.AnswerTable)
        if (v == 0) return;
    ResultReportDue();
}

void CLobby::ResultReportDue() {
    std::fill(std::begin(world_.AnswerTable), std::end(world_.AnswerTable), 0);
    world_.AckCountdown = 0;
    // Only a recorded game has a report to send.
    if (!world_.Registered || world_.LocalOnly) return;
    if (hooks_.hostResultReportDue)
        hooks_.hostResultReportDue();
    else
        world_.MatchService().StartResultReport(false);
}

void CLobby::HostFrame() {
    // The end of the game, noticed once per game. The turn engine arms the
    // acknowledgements itself at the accession; when it did, only the clock
    // of the countdown starts here.
    if (world_.State == 2 && world_.Battle && world_.Battle->State == 2) {
        if (!gameEndSeen_) {
            if (world_.AckCountdown > 0) {
                gameEndSeen_ = true;
                ackDeadlineMs_ = plat::GetNowCount() + world_.AckCountdown * 1000 / 60;
                AckCompletionCheck();
            } else {
                GameEnded();
            }
        }
    } else if (world_.State != 2) {
        gameEndSeen_ = false;
    }
    // The acknowledgements did not all come in time: report what there is.
    // Counted on the clock: the service runs more than once per frame.
    if (world_.AckCountdown > 0) {
        const int leftMs = ackDeadlineMs_ - plat::GetNowCount();
        world_.AckCountdown = leftMs > 0 ? std::max(1, leftMs * 60 / 1000) : 0;
        if (world_.AckCountdown == 0) ResultReportDue();
    }
    // A registered game's id goes to the guests once the service gave it.
    if (world_.State == 2) {
        const char* id = Save().GameId;
        if (!gameIdSent_ && id[0] != '\0' && std::strcmp(id, kGameIdNotRegistered) != 0) {
            gameIdSent_ = true;
            Packet g;
            g.Kind = kind::kGameId;
            g.Sender = -1;
            std::snprintf(g.Text, sizeof g.Text, "%s", id);
            const auto& peers = conn_.Peers();
            for (std::size_t i = 1; i < peers.size(); ++i)
                if (peers[i].entered) conn_.SendPacket(peers[i].handle, g);
        }
    } else {
        gameIdSent_ = false;
    }
    EvPack r;
    if (queues_.Take(kMainQueue, EVKIND::KICKED_USER, &r)) {
        if (hooks_.kickMatchingUser) hooks_.kickMatchingUser(r.Value[0]);
        plat::LogPrintf("[SERVER] Kicked User %d.\n", r.Value[0]);
    }
}

}  // namespace net

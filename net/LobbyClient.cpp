// The client side of every machine (the host's own client included): what
// the host announces becomes lobby state, player records and main-queue
// records; departures hand seats to computer players; a lost host ends the
// session.
#include <algorithm>
#include <cstdio>

#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "net/Lobby.h"
#include "platform/Clock.h"
#include "platform/System.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/RulesUi.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace net {

namespace {

CGamePlayer* RecordOfHandle(CWorld& world, int handle) {
    if (handle == 0) return nullptr;
    for (const PlayerPtr& p : world.Players)
        if (p && p->Handle == handle) return p.get();
    return nullptr;
}

CGamePlayer* RecordOfNumber(CWorld& world, int number) {
    for (const PlayerPtr& p : world.Players)
        if (p && p->PlayerNumber == number) return p.get();
    return nullptr;
}

// The name of a seat's record: the player's own, or "P<number>" while this
// machine does not know it yet.
std::string SeatName(const std::string& name, int number) {
    if (!name.empty()) return sjis::CutToChars(name, 7);
    char buf[16];
    std::snprintf(buf, sizeof buf, "P%d", number);
    return buf;
}

}  // namespace

void CLobby::ClientDispatch() {
    PacketQueue& q = conn_.ClientQueue();
    // Catching up: what the host sends after the game so far waits until
    // all of that is applied.
    if (catchUp_ == CatchUp::Feeding) {
        if (!world_.ReplayFed()) return;
        FinishCatchUp();
    }
    while (!q.Empty() && conn_.Mode() == 2 && catchUp_ != CatchUp::Feeding) {
        const Packet p = q.Front().packet;
        q.Pop();
        switch (p.Kind) {
        case kind::kEntryNotice: ClientEntryNotice(p); break;
        case kind::kRemoved: ClientDeparture(p.Sender); break;
        case kind::kAccepted: conn_.SetOwnHandleOnHost(p.Value[0]); break;
        case kind::kSeatGranted:
            if (p.Value[0] >= 1 && p.Value[0] <= 4) {
                conn_.SetOwnPlayerNumber(p.Value[0]);
                conn_.SetOwnToken(static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Value[1])) |
                                  (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.Value[2])) << 32));
            } else
                ++rejected_;
            break;
        case kind::kSeated: ClientSeated(p); break;
        case kind::kSeatRefused: RulesUi().PlaySe(SE::BEEP); break;
        case kind::kStood: ClientStood(p.Sender); break;
        case kind::kReadyNotice: ClientReady(p.Sender, true); break;
        case kind::kNotReadyNotice: ClientReady(p.Sender, false); break;
        case kind::kSettings: ClientSettings(p); break;
        case kind::kStartGame: {
            if (world_.State != 1) {
                ++rejected_;
                break;
            }
            EvPack r;
            if (BuildArrivalRecord(p, &r) < 0) break;
            if (!conn_.IsHost()) UseGameLimits(StartRecord::FromText(p.Text).PlayerCount);
            queues_.PostRecord(kMainQueue, r);  // 24: the world starts the game from it
            // The host lets a player lost for good come back: the ticket for it.
            if (StartRecord::FromText(p.Text).AllowRejoin) KeepRejoinTicket();
            queues_.Post(EVKIND::GO_TO_GAME);                    // and the application goes to the game scene
            break;
        }
        case kind::kNotRelayed: OwnRecordBack(); break;
        case kind::kRejoined: ClientRejoined(p); break;
        case kind::kSnapshot: ClientSnapshot(p); break;
        case kind::kSnapshotEnd: ClientSnapshotEnd(p); break;
        case kind::kSeatBack: ClientSeatBack(p); break;
        default:
            if (p.Kind >= kind::kRefuseVersion) {
                ClientRefusal(p);
                break;
            }
            // One of this machine's own records is back from the relay.
            if (p.Sender == conn_.OwnPlayerNumber() && p.Kind > kind::kRelayOffset &&
                RelayHandsBack(p.Kind - kind::kRelayOffset))
                OwnRecordBack();
            EvPack r;
            const int queue = BuildArrivalRecord(p, &r);
            if (queue >= 0)
                queues_.PostRecord(queue, r);
            else
                ++rejected_;
            break;
        }
    }
}

void CLobby::ClientEntryNotice(const Packet& p) {
    if (conn_.IsHost()) return;  // the host's list is its own server side
    const int h = p.Value[0];
    PeerEntry* e = conn_.FindPeerById(h);
    if (e == nullptr) {
        conn_.Peers().push_back(PeerEntry());
        e = &conn_.Peers().back();
        e->handle = h;
        e->id = h;
    }
    e->name = sjis::CutToChars(sjis::FromField(p.Text, 32), 7);
    e->title = sjis::FromField(p.Text + 32, 32);
    e->playerNumber = (p.Sender >= 1 && p.Sender <= 4) ? p.Sender : kNoSeat;
    e->ready = p.Value[1] ? 1 : 0;
    e->userId = p.Value[2];
    // A seat taken before this machine came in is known only from this
    // notice: the player record is made here, as the seat notice would have.
    if (e->playerNumber == kNoSeat || world_.State != 1) return;
    CGamePlayer* rec = RecordOfNumber(world_, e->playerNumber);
    if (rec != nullptr && rec->Handle != h) {
        ++rejected_;  // that number belongs to somebody else
        return;
    }
    if (rec == nullptr) {
        rec = world_.AddPlayer(SeatName(e->name, e->playerNumber), e->playerNumber, e->userId, false);
        if (rec == nullptr) return;
        rec->Handle = h;
    } else if (!e->name.empty()) {
        rec->Name = e->name;  // the seat notice may have come before this machine knew the name
        rec->UserId = e->userId;
    }
    rec->Ready = e->ready;
}

void CLobby::ClientSeated(const Packet& p) {
    const int h = p.Value[0];
    const int number = p.Value[1];
    if (number < 1 || number > 4 || RecordOfNumber(world_, number) != nullptr || world_.State != 1) {
        ++rejected_;
        return;
    }
    std::string name;
    const bool own = h == conn_.OwnHandleOnHost();
    PeerEntry* e = conn_.FindPeerById(h);
    if (own)
        name = conn_.OwnName();
    else if (e != nullptr)
        name = e->name;
    CGamePlayer* rec = world_.AddPlayer(SeatName(name, number), number, p.Value[2], false);
    if (rec != nullptr) {
        rec->Handle = h;
        rec->Ready = p.Value[3] ? 1 : 0;
    }
    if (own) conn_.SetOwnPlayerNumber(number);
    if (!conn_.IsHost() && e != nullptr) {
        e->playerNumber = number;
        e->ready = p.Value[3] ? 1 : 0;
    }
}

void CLobby::ClientStood(int handle) {
    if (world_.State != 1) return;
    if (CGamePlayer* rec = RecordOfHandle(world_, handle)) world_.RemovePlayer(rec->PlayerNumber);
    if (handle == conn_.OwnHandleOnHost()) conn_.SetOwnPlayerNumber(kNoSeat);
    if (!conn_.IsHost())
        if (PeerEntry* e = conn_.FindPeerById(handle)) {
            e->playerNumber = kNoSeat;
            e->ready = 0;
        }
}

void CLobby::ClientReady(int handle, bool ready) {
    if (CGamePlayer* rec = RecordOfHandle(world_, handle)) rec->Ready = ready ? 1 : 0;
    if (!conn_.IsHost())
        if (PeerEntry* e = conn_.FindPeerById(handle)) e->ready = ready ? 1 : 0;
}

void CLobby::ClientSettings(const Packet& p) {
    const char* t = p.Text + 4;
    const int players = static_cast<int>(U16At(t, 0));
    const int set = static_cast<int>(U16At(t, 2));
    int ids[10];
    bool ok = players >= 1 && players <= 4 && set >= 1;
    for (int i = 0; i < 10; ++i) {
        ids[i] = static_cast<int>(U16At(t, 4 + 2 * i));
        if (ids[i] < 1 || ids[i] >= CARDID::MAX) ok = false;
    }
    const int variant = static_cast<int>(U16At(t, 26));
    if (!ok || variant > 1) {
        ++rejected_;
        return;
    }
    world_.PlayerCount = players;
    world_.SupplySetNumber = set;
    std::copy(std::begin(ids), std::end(ids), std::begin(world_.MarketIds));
    world_.ExtraRule = static_cast<int>(U16At(t, 24));
    world_.VariantRule = variant;
    if (set <= static_cast<int>(world_.SupplyDataBase.size())) {
        const std::string& name = world_.SupplyDataBase[static_cast<std::size_t>(set - 1)].Name;
        std::snprintf(world_.SupplySetName, sizeof world_.SupplySetName, "%s",
                      sjis::CutToBytes(name, sizeof world_.SupplySetName - 1).c_str());
    }
}

void CLobby::ClientRefusal(const Packet& p) {
    const char* text = RefusalText(p.Kind, p.Value[0]);
    if (text == nullptr) {
        ++rejected_;
        return;
    }
    // A ticket left from another game (the machine was ended during it):
    // the host has no such seat waiting, and the join goes on as an entry.
    if (rejoinOnJoin_ && catchUp_ == CatchUp::Asked && p.Kind == kind::kRefuseRunning && world_.State == 1) {
        plat::LogPrintf("net: the host has no seat waiting for this machine; entering instead\n");
        catchUp_ = CatchUp::None;
        DropRejoinTicket();
        SendEntryRequest(0, joinPassword_);
        joinPassword_.clear();
        return;
    }
    lastRefusal_ = text;
    leaveReason_ = "refused";
    WarnBox("%s", text);
    conn_.Close();
    conn_.Reset();
    // A seat that could not be taken back is not asked for again.
    const bool returning = catchUp_ != CatchUp::None;
    catchUp_ = CatchUp::None;
    rejoinAtMs_ = 0;
    DropRejoinTicket();
    if (returning && world_.State == 2) hostLost_ = true;
    if (p.Kind == kind::kKicked || (returning && world_.State == 2)) {
        for (int i = 0; i < 3; ++i) queues_.Post(EVKIND::ABORT, -1);
        queues_.Post(EVKIND::BACK_TO_TITLE);
        return;
    }
    if (world_.State == 1) {
        world_.Players.clear();
        world_.State = 0;
    }
    queues_.Post(EVKIND::LOBBY_LEAVE);
}

void CLobby::ClientDeparture(int handle) {
    if (!conn_.IsHost()) {
        auto& peers = conn_.Peers();
        peers.erase(std::remove_if(peers.begin(), peers.end(), [&](const PeerEntry& e) { return e.id == handle; }),
                    peers.end());
    }
    std::vector<CGamePlayer*> seats;
    for (const PlayerPtr& p : world_.Players)
        if (p && handle != 0 && p->Handle == handle) seats.push_back(p.get());
    if (world_.State != 2) {
        for (CGamePlayer* rec : seats) world_.RemovePlayer(rec->PlayerNumber);
        return;
    }
    const bool over = world_.Battle && world_.Battle->State == 2;
    for (CGamePlayer* rec : seats) {
        if (!rec->IsCPU) world_.MakeCpu(rec);
        char text[160];
        std::snprintf(text, sizeof text, over ? "%s が退出しました。..." : "%s が退出しました。\nCPUで代走を始めます...",
                      rec->Name.c_str());
        RulesUi().ShowNotice(text, 180);
    }
    if (!conn_.IsHost()) return;
    // Nobody waits for a departed player.
    const bool beforeStart = !world_.Battle || world_.Battle->State == 0;
    for (CGamePlayer* rec : seats) {
        const int s = rec->PlayerNumber;
        if (s < 1 || s > 4) continue;
        if (defenceQueryActive_ && world_.AnswerTable[s] < 0) {
            // The seat's computer player answers in its place.
            world_.AnswerTable[s] = rec->IsCPU ? referee_->DefenceAnswer(world_, *rec, lastAttackCard_) : 256;
        } else if (world_.AckCountdown > 0) {
            world_.AnswerTable[s] = 1;
        }
        if (beforeStart && world_.VariantRule && world_.VariantChoice[s - 1] == -1) world_.VariantChoice[s - 1] = 9;
    }
    DefenceCompletionCheck();
    AckCompletionCheck();
    if (beforeStart && world_.VariantRule) VariantOrderCheck();
}

void CLobby::GuestLostHost() {
    if (reconnectAtMs_ != 0) return;  // a try is already pending
    const bool others = world_.Players.size() > 1;
    const int now = plat::GetNowCount();
    // A host that said no seat waits for this machine is not asked again.
    if (catchUp_ == CatchUp::None && !conn_.IsHost() && others && GameRunning() && !conn_.ResumeRefused()) {
        if (conn_.HostHeardOnConnection()) {
            // A break of a connection the host spoke on: a try after the
            // delay, and more while the host keeps the seat waiting; the
            // frames go on meanwhile and what this machine sends waits for
            // the new connection.
            const NetTiming& t = conn_.Timing();
            reconnectUntilMs_ = now + std::max(t.hostReconnectWindowMs, t.guestReconnectDelayMs);
            if (reconnectUntilMs_ == 0) reconnectUntilMs_ = 1;
            reconnectAtMs_ = now + std::max(t.guestReconnectDelayMs, 0);
            if (reconnectAtMs_ == 0) reconnectAtMs_ = 1;
            plat::LogPrintf("net: the host is gone; trying again in %d ms\n", t.guestReconnectDelayMs);
            return;
        }
        // A try whose connection was not taken (the way to the host still
        // broken): another one a little later, within the host's window. A
        // connection on which the host never spoke (a host that is frozen,
        // or no longer knows this machine) is not tried once that is over:
        // the guest would otherwise come back to it for ever.
        if (reconnectUntilMs_ != 0 && now - reconnectUntilMs_ < 0) {
            reconnectAtMs_ = now + kReconnectRetryMs;
            if (reconnectAtMs_ == 0) reconnectAtMs_ = 1;
            return;
        }
    }
    reconnectUntilMs_ = 0;
    // Beyond the window: back to the seat as a returning player, if the host allows it.
    if (RejoinPossible()) {
        if (rejoinAtMs_ == 0) ScheduleRejoin();
        return;
    }
    LeaveLostHost();
}

void CLobby::TryReconnect() {
    reconnectAtMs_ = 0;
    if (GameRunning() && conn_.ReconnectClient(true) == 0) {
        plat::LogPrintf("net: reconnecting to the host\n");
        return;
    }
    if (GameRunning() && reconnectUntilMs_ != 0 && plat::GetNowCount() - reconnectUntilMs_ < 0) {
        reconnectAtMs_ = plat::GetNowCount() + kReconnectRetryMs;   // refused at once: again a little later
        if (reconnectAtMs_ == 0) reconnectAtMs_ = 1;
        return;
    }
    reconnectUntilMs_ = 0;
    if (RejoinPossible()) {
        ScheduleRejoin();
        return;
    }
    LeaveLostHost();
}

void CLobby::LeaveLostHost() {
    rejoinAtMs_ = 0;
    catchUp_ = CatchUp::None;
    DropRejoinTicket();
    if (conn_.Mode() != 0) {
        leaveReason_ = conn_.ClientLostReason();
        conn_.Close();
        if (world_.State != 2) {
            WarnBox("ホストが退出しました");
            queues_.Post(EVKIND::LOBBY_LEAVE);
            if (world_.State == 1) {
                world_.Players.clear();
                world_.State = 0;
            }
        } else if (!(world_.Battle && world_.Battle->State == 2)) {
            hostLost_ = true;
            RulesUi().ShowMessage("接続が切断されました。\nロビーに戻ります...");
            queues_.Clear(kMainQueue);
            queues_.Clear(kViewQueue);
            for (int i = 0; i < 3; ++i) queues_.Post(EVKIND::ABORT, -1);  // every nested loop closes
            queues_.Post(EVKIND::BACK_TO_TITLE);
        } else {
            queues_.Post(EVKIND::RESULTS_NO_DATA);
        }
    }
    conn_.Reset();
}

}  // namespace net

// The session's outside: the rules' interface, creating, joining and leaving
// a lobby, the per-frame order of the network work and the lobby frame.
#include "net/Lobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "net/LoopbackTransport.h"
#include "net/RejoinTicket.h"
#include "platform/Clock.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/RulesUi.h"
#include "rules/World.h"
#include "util/Sjis.h"

namespace net {

namespace {

// Copies UTF-8 text into a fixed field, cut at a character boundary so that
// the terminator fits.
void CopyUtf8(char* field, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, size - n);
}

}  // namespace

const char* RefusalText(int kind, int value0) {
    switch (kind) {
    case kind::kRefuseVersion: return "バージョンが違います";
    case kind::kRefusePassword:
        return value0 == 1 ? "パスワード部屋はIP指定で入室できません。" : "パスワードが違います";
    case kind::kRefuseFull: return "ロビーの人数上限に達しました。\nもう一度接続して下さい";
    case kind::kRefuseRanked: return "ランクマッチのホストに\nこの方法で接続することは出来ません。";
    case kind::kRefuseRunning:
        return "既にゲームが開始されています。\n（ゲーム中にこのメッセージを受け取った場合は、\n"
               "ネットワークが遮断された可能性があります）";
    case kind::kKicked: return "ホストから切断されました。";
    case kind::kRefuseError: return "通信エラーが発生しました。\n時間を置いてもう一度接続して下さい";
    default: return nullptr;
    }
}

CLobby::CLobby(CWorld& world, CMessageQueues& queues, std::unique_ptr<INetTransport> transport)
    : world_(world), queues_(queues), pickTransport_(transport == nullptr), conn_(std::move(transport)) {
    conn_.SetContext(this);
}

void CLobby::PickTransport(bool localOnly) {
    if (!pickTransport_ || loopback_ == localOnly || conn_.Mode() != 0) return;
    if (localOnly)
        conn_.UseTransport(std::make_unique<LoopbackTransport>());
    else
        conn_.UseTransport(std::make_unique<TcpTransport>());
    loopback_ = localOnly;
}

CLobby::~CLobby() {
    conn_.SetContext(nullptr);
    conn_.Close();
}

// --- INetwork ------------------------------------------------------------------

bool CLobby::Active() const { return conn_.Mode() == 2; }
bool CLobby::IsHost() const { return Active() && conn_.IsHost(); }
bool CLobby::LocalOnly() const { return world_.LocalOnly != 0; }
int CLobby::OwnPlayerNumber() const { return conn_.OwnPlayerNumber(); }
bool CLobby::RunsCpuPlayers() const { return !Active() || conn_.IsHost(); }

int CLobby::SendToHost(int relayCode, const EvPack& record) {
    if (!Active()) return 0;  // outside a network game the send does nothing
    // Coming back to a seat, this machine plays none until it is handed back.
    if (catchUp_ != CatchUp::None) return -1;
    const int r = conn_.SendRecordToHost(relayCode, record);
    if (r == 0 && RelayHandsBack(relayCode)) {
        ++ownInFlight_;
        RelayOwnNow();
    }
    return r;
}

int CLobby::OwnRecordsInFlight() const { return Active() ? ownInFlight_ : 0; }

// The host's own request reaches its server in memory: relayed and back in
// its own queue before the call returns, unless the relay is already at work
// (a computer seat answering inside it), which then takes it in turn.
void CLobby::RelayOwnNow() {
    if (!conn_.IsHost() || inService_ || conn_.Mode() != 2) return;
    inService_ = true;
    ServerDispatch();
    if (conn_.Mode() == 2) ClientDispatch();
    inService_ = false;
}

void CLobby::OwnRecordBack() {
    if (ownInFlight_ > 0) --ownInFlight_;
}

void CLobby::RaiseEvent(int kind, int v0, int v1, int v2) {
    const EventKindInfo* row = FindEventKind(kind);
    const int code = RelayCodeOf(kind);
    EvPack r;
    r.Kind = kind;
    r.Value[0] = v0;
    r.Value[1] = v1;
    r.Value[2] = v2;
    r.Lifetime = row ? row->lifetime : evpack::kDefaultLifetime;
    // A record that travels is applied here too only when the relay hands it
    // back, in the order every machine applies it.
    if (code > 0) r.Sender = conn_.OwnPlayerNumber();
    if (code <= 0 || !Active() || !RelayHandsBack(code)) queues_.PostRecord(kMainQueue, code > 0 ? CarriedRecord(r) : r);
    if (code > 0) SendToHost(code, r);
}

void CLobby::LobbyIdle() {
    EvPack r;
    if (!queues_.Take(kMainQueue, EVKIND::CREATE_LOBBY, &r)) return;
    const std::string room = sjis::FromField(r.Text, 64);
    const std::string password = sjis::FromField(r.Text + 64, 64);
    CreateLobby(r.Value[0], room, password);
}

void CLobby::LobbyStep() {
    if (!Active() || world_.State != 1 || catchUp_ != CatchUp::None) return;
    LobbyRequests();
    if (!Active() || !conn_.IsHost()) return;
    if (!world_.MatchingRoom) HostLobbySettings();
    HostStartCheck();
}

void CLobby::Service() {
    if (inService_) return;  // a dialog's frames inside the service run no second service
    inService_ = true;
    if (conn_.Mode() == 2) {
        if (conn_.IsHost()) {
            // The game so far goes to a returning machine, and its seat back
            // to it, only where every record relayed before is applied here.
            if (!rejoins_.empty()) RejoinFrame();
            conn_.PumpServer();
            if (conn_.Mode() == 2) ServerDispatch();
            if (conn_.Mode() == 2) HostFrame();
        }
        if (conn_.Mode() == 2) ClientDispatch();
        if (conn_.Mode() == 2) {
            conn_.PumpClient();
            if (conn_.TakeClientLost()) GuestLostHost();
            if (reconnectAtMs_ != 0 && plat::GetNowCount() - reconnectAtMs_ >= 0) TryReconnect();
        }
    }
    if (rejoinAtMs_ != 0 && plat::GetNowCount() - rejoinAtMs_ >= 0) TryRejoin();
    if (ticketKept_ && world_.State == 2 && world_.Battle && world_.Battle->State == 2) DropRejoinTicket();
    inService_ = false;
}

void CLobby::DisconnectPlayer(int playerNumber) {
    if (!IsHost()) return;
    PeerEntry* peer = conn_.FindPeerByPlayer(playerNumber);
    if (peer == nullptr || peer == &conn_.Peers().front()) return;
    conn_.RemovePeer(peer->handle, true);
}

void CLobby::Close() { Leave(); }

void CLobby::Leave() {
    conn_.Close();
    conn_.Reset();
    if (world_.State == 1) world_.Players.clear();
    world_.State = 0;
    defenceQueryActive_ = false;
    gameEndSeen_ = false;
    autoStartArmed_ = false;
    holdForDeal_ = false;
    beforeDeal_.clear();
    reconnectAtMs_ = 0;
    reconnectUntilMs_ = 0;
    ownInFlight_ = 0;
    catchUp_ = CatchUp::None;
    rejoinAtMs_ = 0;
    rejoinTries_ = 0;
    rejoinOnJoin_ = false;
    snapshot_.clear();
    DropRejoinTicket();
}

// --- Creating and joining ----------------------------------------------------------

void CLobby::ResetLobbySettings() {
    world_.RoomId = 0;
    world_.PlayerCount = 4;
    world_.SupplySetNumber = 1;
    std::fill(std::begin(world_.MarketIds), std::end(world_.MarketIds), 1);
    world_.SupplySetName[0] = '\0';
    world_.ExtraRule = 0;
    world_.VariantRule = Cfg().HAND_ELIMINATION;
    world_.Registered = 0;
    world_.LocalOnly = 0;
    world_.MatchingRoom = 0;
    world_.RoomExpiry = 18000;
    world_.RegistrationState = 0;
    world_.StartCountdown = 0;
    world_.PasswordRoom = 0;
    std::memset(world_.RoomName, 0, sizeof world_.RoomName);
    std::memset(world_.RoomPassword, 0, sizeof world_.RoomPassword);
    std::fill(std::begin(world_.VariantChoice), std::end(world_.VariantChoice), -1);
    std::fill(std::begin(world_.AnswerTable), std::end(world_.AnswerTable), 0);
    world_.AckCountdown = 0;
    defenceQueryActive_ = false;
    gameEndSeen_ = false;
    autoStartArmed_ = false;
    holdForDeal_ = false;
    beforeDeal_.clear();
}

void CLobby::LoadSupplySets() {
    if (!world_.SupplyDataBase.empty()) return;
    std::string error;
    if (ReadSupplySets(kSupplySetPath, world_.SupplyDataBase, &error) != 0) {
        plat::LogPrintf("net: supply sets not loaded: %s\n", error.c_str());
    } else if (!world_.CardData.empty() && CheckSupplySets(world_.SupplyDataBase, world_.CardData, &error) != 0) {
        // A set with a card nobody knows cannot start a game; the lobby says so once.
        plat::LogPrintf("net: %s\n", error.c_str());
        RulesUi().ShowNotice(("サプライのデータに誤りがあります。\n" + error).c_str(), 600);
    }
}

void CLobby::ApplySupplySet(int setNumber) {
    if (setNumber < 1 || setNumber > static_cast<int>(world_.SupplyDataBase.size())) return;
    const SupplySet& set = world_.SupplyDataBase[static_cast<std::size_t>(setNumber - 1)];
    world_.SupplySetNumber = setNumber;
    for (int i = 0; i < 10; ++i) world_.MarketIds[i] = set.Card[i];
    CopyUtf8(world_.SupplySetName, sizeof world_.SupplySetName, set.Name);
}

int CLobby::SendEntryRequest(int matchingFlag, const std::string& password) {
    EvPack r;
    sjis::ToField(conn_.OwnName(), r.Text, 32);
    const AccountRecord& acc = Save().Account;
    sjis::ToField(sjis::FromField(acc.title, sizeof acc.title), r.Text + 32, 32);
    sjis::ToField(password, r.Text + 64, 64);
    r.Value[0] = kProtocolVersion;
    r.Value[1] = acc.UserId;
    r.Value[2] = 1;
    r.Value[3] = matchingFlag;
    r.Value[4] = 0;
    r.Value[5] = acc.rank_id;
    return conn_.SendRecordToHost(kind::kEntry, r);
}

int CLobby::CreateLobby(int flags, const std::string& roomName, const std::string& password) {
    if (world_.State != 0) return -1;
    hostLost_ = false;
    leaveReason_.clear();
    conn_.Reset();
    const std::string name = roomName.empty() ? conn_.OwnName() + "の部屋" : roomName;
    ResetLobbySettings();
    world_.Players.clear();
    if (flags & kLobbyLocalOnly) world_.LocalOnly = 1;
    // An offline game never touches the network: no port is needed.
    PickTransport(world_.LocalOnly != 0);
    if (flags & kLobbyMatching) {
        const MatchRecord& m = Save().Match;
        world_.MatchingRoom = 1;
        world_.Registered = 1;
        world_.VariantRule = 1;
        world_.SupplySetNumber = m.CardSetId;
        for (int i = 0; i < 10; ++i) world_.MarketIds[i] = m.Common[i];
        CopyUtf8(world_.SupplySetName, sizeof world_.SupplySetName,
                 sjis::FromField(m.CardSetName, sizeof m.CardSetName));
    }
    const int port = Cfg().UsingPortNumber;
    if (Cfg().USE_UPNP && !world_.LocalOnly && hooks_.mapPort) {
        hooks_.mapPort(port);
        portMapped_ = true;
    }
    if (conn_.Host(port) != 0) {
        conn_.Close();
        queues_.Post(EVKIND::LOBBY_CREATED, -1, -1, -1);
        WarnBox("ロビーの作成に失敗しました");
        return -1;
    }
    if (!world_.MatchingRoom) {
        LoadSupplySets();
        ApplySupplySet(world_.SupplySetNumber);
    }
    sjis::ToField(name, world_.RoomName, sizeof world_.RoomName);
    if (!password.empty()) {
        world_.PasswordRoom = 1;
        sjis::ToField(password, world_.RoomPassword, sizeof world_.RoomPassword);
    }
    if (world_.LocalOnly) {
        conn_.StopListening();  // nobody else may come in
    } else {
        const std::string address = hooks_.ownAddress ? hooks_.ownAddress() : std::string("127.0.0.1");
        char line[96];
        std::snprintf(line, sizeof line, "%s:%d", address.c_str(), port);
        plat::SetClipboardText(line);
    }
    SendEntryRequest((flags & kLobbyMatching) ? 1 : 0, password);
    world_.State = 1;
    queues_.Post(EVKIND::LOBBY_CREATED, 1, 0, 0);
    return 0;
}

namespace {

// Runs frames until `done` says the wait is over: true then, false when the
// frames stop (the window closes, a close-all request). Without a frame loop
// (the bare headless interface) it waits on the clock alone. What is waited
// for has a deadline of its own, so the wait ends.
bool RunFramesUntil(const std::function<bool()>& done) {
    const auto* bare = dynamic_cast<const CHeadlessRulesUi*>(&RulesUi());
    const bool frames = bare == nullptr || static_cast<bool>(bare->OnFrame);
    while (!done()) {
        if (!frames)
            plat::SleepMs(1);
        else if (!RulesUi().ChoiceFrame())
            return false;
    }
    return true;
}

}  // namespace

int CLobby::JoinLobby(const std::string& address, int port, int flags, const std::string& password) {
    // Not while the session is busy: its service runs, or a join waits.
    if (world_.State == 2 || inService_) return -1;
    if (Active()) Leave();
    hostLost_ = false;
    leaveReason_.clear();
    plat::IPv4 ip{};
    ResetLobbySettings();
    world_.Players.clear();
    // The host's settings and start packet name the supply set by its number.
    LoadSupplySets();
    PickTransport(false);
    // The name is looked up (on a worker) and the connection made while the
    // frames go on, with the connecting indicator shown. Nothing of this
    // session is open yet: those frames run no service of it.
    inService_ = true;
    if (hooks_.connecting) hooks_.connecting(true);
    bool stopped = false;
    const int lookup = plat::StartResolveIPv4(address);
    int resolved = lookup > 0 ? 0 : -1;
    if (lookup > 0 && !RunFramesUntil([&] { return (resolved = plat::CheckResolveIPv4(lookup, &ip)) != 0; })) {
        plat::CancelResolveIPv4(lookup);
        stopped = true;
    }
    int joined = -1;
    if (resolved > 0 && conn_.Join(ip, port) == 0) {
        if (!RunFramesUntil([&] { return (joined = conn_.JoinState()) != 0; })) stopped = true;
        if (conn_.Mode() == 0) stopped = true;  // closed meanwhile: the application is leaving
    }
    if (hooks_.connecting) hooks_.connecting(false);
    inService_ = false;
    if (joined <= 0) {
        conn_.Close();
        // A wait the player ended (closing the window) needs no message.
        if (!stopped && !(flags & kLobbyMatching)) WarnBox("接続に失敗しました。");
        return -1;
    }
    // A game of this host that this machine was lost from, and may come back to.
    RejoinTicket ticket;
    if (!(flags & kLobbyMatching) && LoadRejoinTicket(&ticket, ticketPath_) == 0 && ticket.port == port &&
        std::memcmp(ticket.host.d, ip.d, sizeof ip.d) == 0 && conn_.AskRejoin(ticket.seat, ticket.token, 0) == 0) {
        rejoinSeat_ = ticket.seat;
        rejoinOnJoin_ = true;
        joinPassword_ = password;
        rejoinTries_ = 0;
        catchUp_ = CatchUp::Asked;
        plat::LogPrintf("net: asking for seat %d back\n", ticket.seat);
    } else {
        SendEntryRequest((flags & kLobbyMatching) ? 1 : 0, password);
    }
    world_.State = 1;
    return 0;
}

int CLobby::SendResultNotice(int playerNumber, int rateNumerator, int rateDenominator, int rank) {
    if (!IsHost()) return -1;
    return SendToSeat(playerNumber, kind::kResultNotice, rateNumerator, rateDenominator, rank);
}

// --- Connection context ----------------------------------------------------------------

bool CLobby::GameRunning() const {
    return world_.State == 2 && !(world_.Battle && world_.Battle->State == 2);
}
bool CLobby::SeatsKept() const { return world_.State == 2; }
bool CLobby::MatchingRoom() const { return world_.MatchingRoom != 0; }
bool CLobby::MatchingLobby() const { return world_.State == 1 && world_.MatchingRoom != 0; }
int CLobby::RoomPlayers() const { return world_.PlayerCount; }

void CLobby::PeerRemoved(const PeerEntry& entry, bool wasFirst) {
    if (!wasFirst) NoteDeparted(entry);
    if (MatchingLobby() && !wasFirst) queues_.Post(EVKIND::KICKED_USER, entry.userId);
}

void CLobby::AllConnectionsLost() {
    RulesUi().ShowMessage("全ての接続が切断されました。\nロビーに戻ります...", "通信");
    queues_.Clear(kMainQueue);
    queues_.Clear(kViewQueue);
    conn_.Close();
    queues_.Post(EVKIND::ABORT, -1);
    queues_.Post(EVKIND::BACK_TO_TITLE);
    conn_.Reset();
}


CGamePlayer* CLobby::OwnRecord() {
    const int own = conn_.OwnPlayerNumber();
    if (own < 1 || own > 4) return nullptr;
    for (const PlayerPtr& p : world_.Players)
        if (p && p->PlayerNumber == own) return p.get();
    return nullptr;
}

// --- The lobby frame -----------------------------------------------------------------------

void CLobby::LobbyRequests() {
    auto pressed = [&](int scan) { return hooks_.keyPressed && hooks_.keyPressed(scan); };
    if (conn_.OwnPlayerNumber() == kNoSeat) {
        bool sit = pressed(lobbykey::kA);
        if (queues_.Take(kMainQueue, EVKIND::LOBBY_TAKE_SEAT, nullptr)) sit = true;
        if (sit) conn_.SendToHost(kind::kTakeSeat, 0, 0, 0);
        return;
    }
    // Seated: a sit request has nothing left to do.
    queues_.Take(kMainQueue, EVKIND::LOBBY_TAKE_SEAT, nullptr);
    if (world_.MatchingRoom) return;
    bool toggle = pressed(lobbykey::kEnter);
    // A ready request with value 1 means "be ready" and may be repeated; the
    // lobby screen's button and the Enter key toggle.
    bool beReady = false;
    EvPack r;
    if (queues_.Take(kMainQueue, EVKIND::LOBBY_READY, &r)) (r.Value[0] == 1 ? beReady : toggle) = true;
    CGamePlayer* me = OwnRecord();
    if (beReady && !toggle) {
        if (!(me && me->Ready)) conn_.SendToHost(kind::kReady, 0, 0, 0);
        return;
    }
    if (!toggle) return;
    if (hooks_.cancelPressed && hooks_.cancelPressed()) conn_.SendToHost(kind::kLeaveSeat, 0, 0, 0);
    conn_.SendToHost(me && me->Ready ? kind::kNotReady : kind::kReady, 0, 0, 0);
}

void CLobby::HostLobbySettings() {
    auto pressed = [&](int scan) { return hooks_.keyPressed && hooks_.keyPressed(scan); };
    auto hold = [&](int scan) { return hooks_.keyHold ? hooks_.keyHold(scan) : 0; };
    bool changed = false;
    const int minPlayers = world_.LocalOnly ? 1 : 2;
    if (queues_.Take(kMainQueue, EVKIND::LOBBY_FEWER, nullptr)) {
        if (--world_.PlayerCount < minPlayers) world_.PlayerCount = 4;
        changed = true;
    }
    if (queues_.Take(kMainQueue, EVKIND::LOBBY_MORE, nullptr) | pressed(lobbykey::kN)) {
        if (++world_.PlayerCount > 4) world_.PlayerCount = minPlayers;
        changed = true;
    }
    EvPack r;
    if (queues_.Take(kMainQueue, EVKIND::APPLY_SUPPLY_SET, &r)) {
        if (r.Value[0] > 0 && r.Value[0] <= static_cast<int>(world_.SupplyDataBase.size())) {
            ApplySupplySet(r.Value[0]);
            changed = true;
        } else {
            ++rejected_;
        }
    }
    if (queues_.Take(kMainQueue, EVKIND::PUT_MARKET_CARD, &r)) {
        const int slot = r.Value[1], card = r.Value[2];
        if (slot >= 0 && slot < 10 && card > 0 && card < CARDID::MAX) {
            world_.SupplySetNumber = 1;
            int other = -1;
            for (int i = 0; i < 10; ++i)
                if (i != slot && world_.MarketIds[i] == card) other = i;
            if (other >= 0)
                std::swap(world_.MarketIds[slot], world_.MarketIds[other]);
            else
                world_.MarketIds[slot] = card;
            changed = true;
        } else {
            ++rejected_;
        }
    }
    if (queues_.Take(kMainQueue, EVKIND::LOBBY_VARIANT, nullptr) | pressed(lobbykey::kV)) {
        world_.VariantRule = world_.VariantRule ? 0 : 1;
        changed = true;
    }
    const int sets = static_cast<int>(world_.SupplyDataBase.size());
    const int left = hold(lobbykey::kLeft), right = hold(lobbykey::kRight);
    if (sets > 0) {
        if (left == 1 || left > 20) {
            ApplySupplySet(world_.SupplySetNumber <= 1 ? sets : world_.SupplySetNumber - 1);
            changed = true;
        } else if (right == 1 || right > 20) {
            ApplySupplySet(world_.SupplySetNumber >= sets ? 1 : world_.SupplySetNumber + 1);
            changed = true;
        }
    }
    if (changed) {
        RulesUi().PlaySe(SE::SELECTA);
        BroadcastSettings();
    }
}

namespace {

// The players a matching room starts with: those of the match the service
// made (two to four; four when the service did not say).
std::size_t MatchingRoomSize() {
    const int n = Save().Match.UsedCount;
    return static_cast<std::size_t>(n >= 2 && n <= 4 ? n : 4);
}

}  // namespace

void CLobby::HostStartCheck() {
    bool want = false;
    bool request = hooks_.keyPressed && hooks_.keyPressed(lobbykey::kS);
    if (queues_.Take(kMainQueue, EVKIND::LOBBY_START, nullptr)) request = true;
    if (request && (!world_.MatchingRoom || world_.Players.size() >= MatchingRoomSize())) want = true;
    if (world_.StartCountdown > 1) {
        --world_.StartCountdown;
    } else if (world_.StartCountdown == 1) {
        world_.StartCountdown = 0;
        if (world_.MatchingRoom) want = true;  // the automatic start of a full matching room
    }
    if (world_.MatchingRoom) {
        if (world_.RoomExpiry > 0) --world_.RoomExpiry;
        if (world_.RoomExpiry == 1 && conn_.Peers().size() <= 1) {
            WarnBox("部屋の有効期限が切れました。\nもう一度立て直して下さい。");
            queues_.Post(EVKIND::LOBBY_LEAVE);
        }
        if (!autoStartArmed_ && world_.Players.size() >= MatchingRoomSize()) {
            autoStartArmed_ = true;
            world_.StartCountdown = 180;
        }
    }
    if (!want) return;
    if (world_.Players.empty()) {
        RulesUi().PlaySe(SE::BEEP);
        return;
    }
    if (world_.StartCountdown > 0) return;  // a start is already on its way
    for (const PlayerPtr& p : world_.Players)
        if (!p || !p->Ready) return;
    world_.StartCountdown = 120;
    if (conn_.SendToHost(kind::kStart, 0, 0, 0) != 0) world_.StartCountdown = 0;
}

}  // namespace net

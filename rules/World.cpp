/*
 * Holds the game-wide state. World() returns the world bound to this thread by BindWorld, or else
 * one static instance. StartGame unpacks the start record's 16-bit values, copies the rules into
 * the world, fills free seats with computer players, starts recording through the gate, builds the
 * CBattle and, on the host, starts match registration. Update works by State: 0 idles the lobby, 1
 * waits for the GAME_START record, and 2 steps the battle and settles the game id. ReplayGame and
 * CatchUp rebuild or extend a game by feeding recorded records into the gate.
 */
#include "rules/World.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ai/Intelligence.h"
#include "app/Config.h"
#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "record/ActionLog.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/EventCheck.h"
#include "rules/FixedNetwork.h"
#include "rules/RecordGate.h"
#include "record/Replay.h"
#include "rules/EventKinds.h"
#include "rules/MatchService.h"
#include "rules/Network.h"
#include "rules/RulesUi.h"
#include "util/Sjis.h"

namespace {
// Per-thread binding; nullptr falls back to the static world.
thread_local CWorld* t_world = nullptr;
}

CWorld& World() {
    if (t_world != nullptr) return *t_world;
    static CWorld world;
    return world;
}

// Returns the previous binding so a caller can put it back; nullptr unbinds.
CWorld* BindWorld(CWorld* world) {
    CWorld* was = t_world;
    t_world = world;
    return was;
}

// ---------------------------------------------------------------------------
// Start record

namespace {
int Read16(const char* text, int index) {
    // Value i sits in bytes 2i (low) and 2i+1 (high); for example bytes 0x34, 0x12 read as 0x1234.
    // Reading as unsigned char keeps high bytes from extending the sign.
    const auto* p = reinterpret_cast<const unsigned char*>(text) + index * 2;
    return static_cast<int>(p[0] | (p[1] << 8));
}
void Write16(char* text, int index, int value) {
    auto* p = reinterpret_cast<unsigned char*>(text) + index * 2;
    p[0] = static_cast<unsigned char>(value & 0xFF);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}
}  // namespace

StartRecord StartRecord::FromText(const char* text) {
    StartRecord r;
    r.FirstPlayer = Read16(text, 0);
    r.Seed = Read16(text, 1);
    r.PlayerCount = Read16(text, 2);
    r.SupplySetNumber = Read16(text, 3);
    for (int i = 0; i < 10; ++i) r.Market[i] = Read16(text, 4 + i);
    r.ExtraRule = Read16(text, 14);
    r.VariantRule = Read16(text, 15);
    r.Registered = Read16(text, 16);
    r.MatchingRoom = Read16(text, 17);
    r.HostSeat = Read16(text, 18);
    // HostSeat below 1 becomes 1, TurnLimit is clamped to 0..600 and AllowRejoin is reduced to 0
    // or 1, so values written by ToText can come back changed.
    if (r.HostSeat < 1) r.HostSeat = 1;
    r.TurnLimit = std::clamp(Read16(text, 19), 0, 600);
    r.AllowRejoin = Read16(text, 20) != 0 ? 1 : 0;
    return r;
}

// Writes 21 values, 42 bytes, which `text` must hold. Each is cut to 16 bits, so for example 70000
// reads back as 4464.
void StartRecord::ToText(char* text) const {
    Write16(text, 0, FirstPlayer);
    Write16(text, 1, Seed);
    Write16(text, 2, PlayerCount);
    Write16(text, 3, SupplySetNumber);
    for (int i = 0; i < 10; ++i) Write16(text, 4 + i, Market[i]);
    Write16(text, 14, ExtraRule);
    Write16(text, 15, VariantRule);
    Write16(text, 16, Registered);
    Write16(text, 17, MatchingRoom);
    Write16(text, 18, HostSeat);
    Write16(text, 19, TurnLimit);
    Write16(text, 20, AllowRejoin);
}

// ---------------------------------------------------------------------------
// Life cycle

CWorld::CWorld() : match_(std::make_unique<CNoMatchService>()) { SetDefaultRules(); }

CWorld::~CWorld() {
    // The queues' gate is cleared only when it is this world's, so a gate set by another world
    // stays installed.
    if (gate_ && Queues().Gate() == gate_.get()) Queues().SetGate(nullptr);
}

void CWorld::SetNetwork(std::unique_ptr<INetwork> network) { network_ = std::move(network); }

IMatchService& CWorld::MatchService() { return *match_; }

void CWorld::SetMatchService(std::unique_ptr<IMatchService> service) {
    // nullptr installs CNoMatchService, so MatchService() has an object to return.
    match_ = service ? std::move(service) : std::make_unique<CNoMatchService>();
}

bool CWorld::NetworkActive() const { return network_ && network_->Active(); }

// Without an active network every computer player runs on this machine; otherwise the network
// decides.
bool CWorld::RunsCpuPlayers() const { return !NetworkActive() || network_->RunsCpuPlayers(); }

// Without a network this machine plays seat 1.
int CWorld::OwnPlayerNumber() const { return network_ ? network_->OwnPlayerNumber() : 1; }

void CWorld::SetDefaultRules() {
    RoomId = 0;
    HostSeat = 1;
    PlayerCount = 4;
    SupplySetNumber = 1;
    for (int& id : MarketIds) id = 1;
    std::memset(SupplySetName, 0, sizeof SupplySetName);
    ExtraRule = 0;
    Registered = 0;
    LocalOnly = 0;
    MatchingRoom = 0;
    RegistrationState = 0;
    PasswordRoom = 0;
    std::memset(RoomName, 0, sizeof RoomName);
    std::memset(RoomPassword, 0, sizeof RoomPassword);
    for (int& v : VariantChoice) v = -1;
    for (int& v : AnswerTable) v = 0;
    AckCountdown = 0;
    UploadCountdown = 0;
    StartCountdown = 1;
    RoomExpiry = 18000;
    VariantRule = Cfg().HAND_ELIMINATION;
}

void CWorld::Reset() {
    // The gate leaves the queues before it stops; the object itself is kept for the next
    // StartGame. State 0 sends Update back to lobby idling.
    if (gate_ && Queues().Gate() == gate_.get()) Queues().SetGate(nullptr);
    if (gate_) gate_->Stop();
    Battle.reset();
    Players.clear();
    Tutorial.clear();
    SetDefaultRules();
    State = 0;
    ActionCount = 0;
}

int CWorld::LoadCardMaster() { return ::LoadCardMaster(CardData); }

int CWorld::LoadSupplySets() { return ::LoadSupplySets(SupplyDataBase); }

// ---------------------------------------------------------------------------
// Players

CGamePlayer* CWorld::FindPlayerD(const char* caller, int line, int playerNumber, bool quiet) {
    // Player number 9 is looked up as seat 1.
    const int number = playerNumber == 9 ? 1 : playerNumber;
    for (const auto& p : Players)
        if (p->PlayerNumber == number) return p.get();
    // quiet only suppresses the fatal report; nullptr is returned either way.
    if (!quiet)
        ReportFatal("CWorld::FindPlayerD", __LINE__, "モプシーが主人を見失いました。%s(%d)->FindPlayer(%d)", caller, line,
                    playerNumber);
    return nullptr;
}

CGamePlayer* CWorld::FindPlayerByOrder(int order, bool quiet) {
    for (const auto& p : Players)
        if (p->Order == order) return p.get();
    if (!quiet) ReportFatal("CWorld::FindPlayerByOrder", __LINE__, "モプシーが主人を見失いました。FindPlayerByOrder(%d)", order);
    return nullptr;
}

CGamePlayer* CWorld::Player(int index) {
    const int num = index;
    // `index` indexes Players by position, not by player number.
    VM_ASSERT(num>=0&&num<(int)Players.size());
    return Players[num].get();
}

CGamePlayer* CWorld::AddPlayer(const std::string& name, int playerNumber, int userId, bool cpu) {
    auto p = std::make_shared<CGamePlayer>();
    p->Name = sjis::CutToChars(name, 7);
    p->PlayerNumber = playerNumber;
    p->UserId = userId;
    // Order starts equal to the seat number; InitAllPlayer may change it.
    p->Order = playerNumber;
    if (cpu) {
        p->IsCPU = 1;
        p->Intelligence = std::make_unique<CIntelligence>(p.get());
    }
    Players.push_back(p);
    return p.get();
}

CGamePlayer* CWorld::AddCpuPlayer() {
    int number = -1;
    // Takes the lowest free seat from 1 to 4; with all four taken nullptr comes back, which ends
    // StartGame's filling loop.
    for (int n = 1; n <= 4 && number < 0; ++n) {
        const bool used = std::any_of(Players.begin(), Players.end(), [n](const PlayerPtr& p) { return p->PlayerNumber == n; });
        if (!used) number = n;
    }
    if (number < 0) return nullptr;
    char name[16];
    // Numbered by the current player count: with two players the name is CPU02.
    std::snprintf(name, sizeof name, "CPU%02d", static_cast<int>(Players.size()));
    return AddPlayer(name, number, 0, true);
}

// Seats held by players come first, each counted once; free seats from 1 up are then added until
// PlayerCount is reached. For example players on 2 and 4 with PlayerCount 3 give {1, 2, 4}.
std::vector<int> CWorld::SeatsToPlay() const {
    bool used[5] = {};
    int count = 0;
    for (const PlayerPtr& p : Players)
        if (p && p->PlayerNumber >= 1 && p->PlayerNumber <= 4 && !used[p->PlayerNumber]) {
            used[p->PlayerNumber] = true;
            ++count;
        }
    for (int n = 1; n <= 4 && count < PlayerCount; ++n)
        if (!used[n]) {
            used[n] = true;
            ++count;
        }
    std::vector<int> seats;
    for (int n = 1; n <= 4; ++n)
        if (used[n]) seats.push_back(n);
    return seats;
}

void CWorld::RemovePlayer(int playerNumber) {
    // Removes every player with that number, not only the first.
    Players.erase(std::remove_if(Players.begin(), Players.end(),
                                 [playerNumber](const PlayerPtr& p) { return p->PlayerNumber == playerNumber; }),
                  Players.end());
}

namespace {
const char* ProfileName() { return Cfg().COM_LEVEL != 0 ? "02_Royalmaid" : "01_Mopsy"; }

void SetUpIntelligence(CGamePlayer* p, CBattle* battle) {
    if (!p->Intelligence) return;
    p->Intelligence->SetupForBattle(battle, ProfileName());
    p->Intelligence->LoadProfile(ProfileName());
    // The starting step follows the battle's phase, or phase 0 without a battle.
    p->Intelligence->State = CIntelligence::StartingStep(battle ? battle->Phase : 0);
}
}  // namespace

void CWorld::MakeCpu(CGamePlayer* player) {
    if (!player) return;
    player->IsCPU = 1;
    player->Intelligence = std::make_unique<CIntelligence>(player);
    SetUpIntelligence(player, Battle.get());
}

void CWorld::MakeAutoplay(CGamePlayer* player) {
    // A computer player or a seat already on autoplay is left as it is, so its Intelligence is not
    // replaced.
    if (!player || player->IsCPU || player->Autoplay) return;
    player->Autoplay = 1;
    player->Intelligence = std::make_unique<CIntelligence>(player);
    SetUpIntelligence(player, Battle.get());
}

bool CWorld::DecidesFor(const CGamePlayer& p) const {
    if (!p.Intelligence) return false;
    // A computer seat decides here only where RunsCpuPlayers holds; an autoplay seat decides
    // whatever the network says.
    return p.IsCPU ? RunsCpuPlayers() : p.Autoplay != 0;
}

void CWorld::InitAllPlayer(const int openingHands[4], const int orders[4]) {
    CBattle* battle = Battle.get();
    if (!battle) return;
    const int n = static_cast<int>(Players.size());
    for (int number = 1; number <= 4; ++number) {
        CGamePlayer* p = FindPlayerD("CWorld::InitAllPlayer", __LINE__, number, true);
        if (!p) continue;
        const int order = orders ? orders[number - 1] : 0;
        // The opening count c is clamped to 0..5.
        const int c = std::clamp(openingHands ? openingHands[number - 1] : 0, 0, 5);
        // With order 0 the deck is 7 villages and 3 mopsies, shuffled before five are drawn.
        // Otherwise the deck is stacked as 3-c mopsies, 7 villages and c mopsies, five are drawn
        // before shuffling, and the seat number becomes the order. For example c=2 gives 1 mopsy,
        // 7 villages, 2 mopsies.
        if (order == 0) {
            for (int i = 0; i < 7; ++i) p->Deck.push_back(battle->CreateCard(CARDID::B01_VILLAGE));
            for (int i = 0; i < 3; ++i) p->Deck.push_back(battle->CreateCard(CARDID::B04_MOPSY));
            p->ShuffleDeck();
            p->DrawFive();
        } else {
            for (int i = 0; i < std::max(0, 3 - c); ++i) p->Deck.push_back(battle->CreateCard(CARDID::B04_MOPSY));
            for (int i = 0; i < 7; ++i) p->Deck.push_back(battle->CreateCard(CARDID::B01_VILLAGE));
            for (int i = 0; i < c; ++i) p->Deck.push_back(battle->CreateCard(CARDID::B04_MOPSY));
            p->DrawFive();
            p->ShuffleDeck();
        }
        p->Order = order != 0 ? order : number;
        p->Princess.reset();
        if (VariantRule)
            for (auto& card : p->Hand) card->Status |= CARDSTATUS::KNOWN;
        SetUpIntelligence(p, battle);
    }
    // Seat positions relative to the local player, and the ring by order.
    const CGamePlayer* local = FindPlayerD("CWorld::InitAllPlayer", __LINE__, battle->LocalPlayerNumber, true);
    const int localOrder = local ? local->Order : 1;
    for (auto& p : Players)
        p->SeatPosition = (p.get() == local) ? 0 : (((p->Order - localOrder) % 4) + 4) % 4;
    for (int order = 1; order <= n; ++order) {
        CGamePlayer* p = FindPlayerByOrder(order, true);
        if (!p) continue;
        CGamePlayer* next = nullptr;
        // Next is the next order found going round, with missing orders skipped; for example with
        // n=3, order 3 tries order 1 first. A player with no other found points to itself.
        for (int k = 1; k <= n && !next; ++k) next = FindPlayerByOrder((order - 1 + k) % n + 1, true);
        p->Next = next ? next : p;
    }
}

// ---------------------------------------------------------------------------
// Game start

int CWorld::StartGame(const EvPack& record) {
    IRulesUi& ui = RulesUi();
    ui.StopMusic(BGM::MENU);
    Save().ResetResultRecords();
    // The tutorial pages of the game screen; a simulation (its action log is
    // quiet) has nobody to show them to.
    if (!ActionLog().Quiet()) ::LoadTutorial(Tutorial);

    const StartRecord sr = StartRecord::FromText(record.Text);
    // Every market id is checked before any rule is copied, so a refused start leaves the world's
    // rules untouched.
    for (int id : sr.Market) {
        if (!FindCardData(CardData, id)) {
            ReportFatal("CWorld::StartGame", __LINE__, "モプシーが知らないカードを配ろうとしました。(%d)", id);
            // The data cannot make this game: back to the title, not another try.
            ui.LeaveGame();
            return -1;
        }
    }
    PlayerCount = std::clamp(sr.PlayerCount, 1, 4);
    SupplySetNumber = sr.SupplySetNumber;
    std::copy(std::begin(sr.Market), std::end(sr.Market), MarketIds);
    ExtraRule = sr.ExtraRule;
    VariantRule = sr.VariantRule;
    Registered = sr.Registered;
    MatchingRoom = sr.MatchingRoom;
    HostSeat = sr.HostSeat;
    // Matching rooms always play without a turn limit and without rejoining.
    TurnLimit = sr.MatchingRoom ? 0 : sr.TurnLimit;
    AllowRejoin = sr.MatchingRoom ? 0 : sr.AllowRejoin;
    std::fill(std::begin(AskedSeats), std::end(AskedSeats), 0);
    // The name is copied only for set numbers from 2 up to the database size; otherwise
    // SupplySetName keeps its previous contents.
    if (!MatchingRoom && SupplySetNumber > 1 && SupplySetNumber <= static_cast<int>(SupplyDataBase.size()))
        std::snprintf(SupplySetName, sizeof SupplySetName, "%s", SupplyDataBase[SupplySetNumber - 1].Name.c_str());
    // Free seats are played by computer players.
    while (static_cast<int>(Players.size()) < PlayerCount && AddCpuPlayer()) {}

    State = 2;
    if (!gate_) gate_ = std::make_unique<CGameGate>(*this);
    std::vector<ReplaySeat> seats;
    for (const PlayerPtr& p : Players)
        if (p) seats.push_back(ReplaySeat{p->PlayerNumber, p->IsCPU, p->UserId, p->Name});
    gate_->BeginRecording(record, std::move(seats));
    // The queues go through the gate only after recording has begun with this start record.
    Queues().SetGate(gate_.get());
    // The host drew the first player among every seat that plays; a seat
    // that does not play starts nothing.
    const int first = FindPlayerD("CWorld::StartGame", __LINE__, sr.FirstPlayer, true) ? sr.FirstPlayer
                                                                                         : SeatsToPlay().front();
    Battle = std::make_unique<CBattle>(sr.Seed, Network());
    ActionCount = 0;
    Battle->Setup(first);

    std::array<std::string, 4> names;
    for (int n = 1; n <= 4; ++n)
        if (const CGamePlayer* p = FindPlayerD("CWorld::StartGame", __LINE__, n, true)) names[n - 1] = p->Name;
    RecordGameStart(SupplySetName, MarketIds, names, static_cast<int>(std::time(nullptr)));

    ui.PlayMusic(BGM::TROOPS);
    // Clearing GameId is what makes Update poll registration or wait for the host's id.
    std::memset(Save().GameId, 0, sizeof Save().GameId);
    if (NetworkActive()) {
        // Local-only or unregistered games are marked at once; the host starts registration, and
        // guests receive the id through a GAME_ID record in Update.
        if (LocalOnly || !Registered) {
            std::snprintf(Save().GameId, sizeof Save().GameId, "%s", kGameIdNotRegistered);
        } else if (network_->IsHost()) {
            int ids[4] = {};
            for (const auto& p : Players)
                if (!p->IsCPU && p->PlayerNumber >= 1 && p->PlayerNumber <= 4) ids[p->PlayerNumber - 1] = p->UserId;
            if (match_->StartRegistration(ids) < 0)
                std::snprintf(Save().GameId, sizeof Save().GameId, "%s", kGameIdNotRegistered);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Frame

void CWorld::Update() {
    if (State == 0) {
        if (network_) network_->LobbyIdle();
    } else if (State == 1) {
        if (network_) network_->LobbyStep();
        EvPack ev;
        if (Queues().Take(kMainQueue, EVKIND::GAME_START, &ev)) {
            ev.Kind = EVKIND::GAME_START;
            StartGame(ev);
        }
    } else if (State == 2) {
        if (Battle) Battle->Step();
        // Runs only while GameId is empty. Status 0 means pending and polling goes on; 200 stores
        // the id; 400, 500 and any other non-zero status mark the game as not registered.
        if (Save().GameId[0] == 0) {
            if (NetworkActive() && network_->IsHost()) {
                std::string gameId;
                const int status = match_->RegistrationStatus(&gameId);
                if (status == 400) {
                    RulesUi().ShowMessage("不正な対戦情報を登録しようとしました。(400)\n対戦は記録されません...");
                    std::snprintf(Save().GameId, sizeof Save().GameId, "%s", kGameIdNotRegistered);
                } else if (status == 500) {
                    RulesUi().ShowMessage("Internal Server Error!(500)\n対戦は記録されません...");
                    std::snprintf(Save().GameId, sizeof Save().GameId, "%s", kGameIdNotRegistered);
                } else if (status == 200) {
                    // The network layer sends the stored id to the guests (kind 86).
                    std::snprintf(Save().GameId, sizeof Save().GameId, "%s", gameId.c_str());
                } else if (status != 0) {
                    std::snprintf(Save().GameId, sizeof Save().GameId, "%s", kGameIdNotRegistered);
                }
            } else {
                EvPack ev;
                if (Queues().Take(kMainQueue, EVKIND::GAME_ID, &ev)) {
                    // Guests take the id from the record's text field.
                    const std::string id = sjis::FromField(ev.Text, sizeof ev.Text);
                    std::snprintf(Save().GameId, sizeof Save().GameId, "%s", id.c_str());
                }
            }
        }
    }
    // The network is serviced every frame, whatever the state.
    NetworkService();
}

void CWorld::NetworkService() {
    if (!NetworkActive()) return;
    network_->Service();
    // A user who left a matching room: the service is told by the network
    // layer; here the request is taken and logged.
    EvPack ev;
    if (Queues().Take(kMainQueue, EVKIND::KICKED_USER, &ev)) std::printf("[SERVER] Kicked User %d.\n", ev.Value[0]);
}

int CWorld::ReplayGame(const GameReplay& replay) {
    // A duplicate seat number fails with -1 after Reset, with the seats added before it kept.
    Reset();
    for (const ReplaySeat& seat : replay.Seats) {
        if (FindPlayerD("CWorld::ReplayGame", __LINE__, seat.Number, true) != nullptr) return -1;
        AddPlayer(seat.Name, seat.Number, seat.UserId, seat.Cpu != 0);
    }
    SetNetwork(std::make_unique<CFixedNetwork>());
    State = 1;
    if (!gate_) gate_ = std::make_unique<CGameGate>(*this);
    // State 1 plus records fed before StartGame: they wait in the gate and are replayed through
    // the fixed network.
    gate_->Feed(replay.Records);
    return StartGame(replay.Start);
}

namespace {
bool SameRecord(const EvPack& a, const EvPack& b) {
    // Compared field by field, so padding bytes in EvPack do not matter.
    return a.Kind == b.Kind && a.Sender == b.Sender && std::memcmp(a.Text, b.Text, sizeof a.Text) == 0 &&
           std::memcmp(a.Value, b.Value, sizeof a.Value) == 0;
}
}  // namespace

int CWorld::CatchUp(const GameReplay& game, int ownSeat) {
    if (!gate_) gate_ = std::make_unique<CGameGate>(*this);
    // In a running game, the battle not in state 2, the local recording must be a prefix of the
    // host's records; a longer local recording or any difference returns -1.
    if (State == 2 && Battle && Battle->State != 2) {
        const std::vector<EvPack>& have = gate_->Recording().Records;
        if (have.size() > game.Records.size()) return -1;
        for (std::size_t i = 0; i < have.size(); ++i)
            if (!SameRecord(have[i], game.Records[i])) return -1;
        // What arrived here and was not applied yet is in the host's records.
        Queues().RemoveIf(kMainQueue, IsGameOrAsk);
        Queues().RemoveIf(kMainDelayed, IsGameOrAsk);
        // Only the records after the matching prefix are fed.
        gate_->Feed(std::vector<EvPack>(game.Records.begin() + static_cast<std::ptrdiff_t>(have.size()), game.Records.end()));
        // The own seat becomes a computer player; if it is on turn, LocalTurn is cleared.
        if (CGamePlayer* own = FindPlayerD("CWorld::CatchUp", __LINE__, ownSeat, true); own && !own->IsCPU) {
            MakeCpu(own);
            if (Battle->CurrentPlayer == own) Battle->LocalTurn = 0;
        }
        std::fill(std::begin(AskedSeats), std::end(AskedSeats), 0);
        return 0;
    }
    // Otherwise the game is rebuilt from the host's records, with the own seat added as a computer
    // player.
    Reset();
    for (const ReplaySeat& seat : game.Seats) {
        if (FindPlayerD("CWorld::CatchUp", __LINE__, seat.Number, true) != nullptr) return -1;
        AddPlayer(seat.Name, seat.Number, seat.UserId, seat.Cpu != 0 || seat.Number == ownSeat);
    }
    State = 1;
    gate_->Feed(game.Records);
    return StartGame(game.Start);
}

void CWorld::StopFeed() {
    if (gate_) gate_->Stop();
    std::fill(std::begin(AskedSeats), std::end(AskedSeats), 0);
}

void CWorld::MakePerson(CGamePlayer* player) {
    if (!player || !player->IsCPU) return;
    player->IsCPU = 0;
    // A seat this machine lets a computer player play (--autoplay) keeps it.
    if (!player->Autoplay) player->Intelligence.reset();
}

const GameReplay* CWorld::Recording() const { return gate_ ? &gate_->Recording() : nullptr; }

bool CWorld::ReplayFed() const { return gate_ && gate_->FeedDone(); }

bool CWorld::TurnChangePending() const {
    // A pending END_TURN in either the main or the delayed queue counts.
    for (int q : {kMainQueue, kMainDelayed})
        for (const EvPack& r : Queues().Queue(q))
            if (r.Kind == EVKIND::END_TURN) return true;
    return false;
}

// 0 without a battle.
std::uint32_t CWorld::Checksum() const { return Battle ? Battle->Checksum() : 0; }

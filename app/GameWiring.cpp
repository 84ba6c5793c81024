#include "app/GameWiring.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/AppHooks.h"
#include "app/Config.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/InternetPlay.h"
#include "app/MessageQueue.h"
#include "app/ProgressRecorder.h"
#include "app/ScriptedSeat.h"
#include "display/Effects.h"
#include "display/Indicators.h"
#include "display/StdBox.h"
#include "net/Lobby.h"
#include "net/PortMapping.h"
#include "platform/Clock.h"
#include "platform/LocalAddress.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/CardData.h"
#include "rules/GamePlayer.h"
#include "rules/RulesHooks.h"
#include "rules/World.h"
#include "screen/ScreenRulesUi.h"
#include "service/HttpTransport.h"
#include "service/MatchClient.h"
#include "service/UpdateCheck.h"
#include "rules/EventKinds.h"

namespace {

// The lobby kinds a command-line game posts, as the title menu and the lobby
// screen would.
enum : int {
    kCreateLobby = EVKIND::CREATE_LOBBY,
    kTakeSeat = EVKIND::LOBBY_TAKE_SEAT,
    kReady = EVKIND::LOBBY_READY,
    kStart = EVKIND::LOBBY_START,
};

net::INetSession* Session() { return dynamic_cast<net::INetSession*>(World().Network()); }

// The network counters (--stats): the whole run, and the part since the game
// started with the turns it took. Printed once, at the leave or at shutdown.
struct NetStats {
    net::NetCounters atStart;
    bool started = false;
    bool printed = false;

    void MarkGameStart() {
        if (net::INetSession* s = Session()) atStart = s->Counters();
        started = true;
    }
    void Print() {
        net::INetSession* s = Session();
        if (printed || !s) return;
        printed = true;
        const net::NetCounters& c = s->Counters();
        if (c.sent == 0 && c.received == 0) return;   // no connection was ever used
        const CBattle* b = World().Battle.get();
        const int turns = b ? b->TurnCounter - 1 : 0;
        std::printf("net packets_sent=%lld packets_received=%lld relayed=%lld dropped=%lld send_failures=%lld\n",
                    c.sent, c.received, c.relayed, c.Dropped(), c.sendFailures);
        // Machines given up on: silent for the timeout, faulty packets, entry
        // floods, connections that never entered, connections over the cap.
        if (c.silent + c.faulty + c.flooding + c.expiredNotEntered + c.refusedOverCap > 0)
            std::printf("net_closed silent=%lld faulty=%lld flooding=%lld not_entered=%lld over_cap=%lld\n", c.silent,
                        c.faulty, c.flooding, c.expiredNotEntered, c.refusedOverCap);
        if (started)
            std::printf("net_game turns=%d packets_sent=%lld packets_received=%lld relayed=%lld\n", turns,
                        c.sent - atStart.sent, c.received - atStart.received, c.relayed - atStart.relayed);
        std::fflush(stdout);
    }
};

// Lines for the seats a computer player took over during the game (a lost
// machine): "seat_lost player=N".
class CSeatWatch {
public:
    void Arm(const CWorld& world) {
        cpu_ = 0;
        for (const auto& p : world.Players)
            if (p && p->IsCPU && p->PlayerNumber >= 1 && p->PlayerNumber <= 4) cpu_ |= 1 << p->PlayerNumber;
    }
    // A seat a computer player took prints seat_lost; one its player took
    // back (a machine that came back to the game) prints seat_back.
    void Check(const CWorld& world) {
        for (const auto& p : world.Players) {
            if (!p || p->PlayerNumber < 1 || p->PlayerNumber > 4) continue;
            const int bit = 1 << p->PlayerNumber;
            if (((cpu_ & bit) != 0) == (p->IsCPU != 0)) continue;
            cpu_ ^= bit;
            std::printf("%s player=%d round=%d\n", p->IsCPU ? "seat_lost" : "seat_back", p->PlayerNumber,
                        world.Battle ? world.Battle->RoundCounter : 0);
            std::fflush(stdout);
        }
    }

private:
    int cpu_ = 0;
};

// The script's leave: the state line, the battle log so far and, with
// --stats, the seat's and the connection's counts.
void PrintLeave(const CScriptedSeat& seat, const AppOptions& opt, NetStats& stats) {
    const CWorld& world = World();
    const CBattle& b = *world.Battle;
    std::printf("game_state checksum=%08x rounds=%d desyncs=%d\n", world.Checksum(), b.RoundCounter, b.DesyncCount);
    std::fflush(stdout);
    std::string log;
    if (RecordEnabled() && WriteBattleLog(&log) == 0) std::printf("battle_log %s\n", log.c_str());
    if (opt.stats) {
        std::printf("seat actions=%lld turns=%d\n", seat.Actions(), seat.Turns());
        stats.Print();
    }
    std::fflush(stdout);
}

// Drives a game given on the command line: opens or joins the lobby, takes a
// seat, gets ready, starts when everybody is there, plays the local seat from
// the action script when one is given, and prints a line at each of these
// steps (lobby_open, lobby_seat, game_start, round_start, seat_lost, and
// game_state at the script's leave or game_end when the game is over).
class CCommandLineGame {
public:
    CCommandLineGame(const AppOptions& o, std::shared_ptr<CScriptedSeat> seat, std::shared_ptr<NetStats> stats,
                     std::shared_ptr<CInternetPlay> internet)
        : opt_(o), seat_(std::move(seat)), stats_(std::move(stats)), internet_(std::move(internet)),
          hosting_(o.host), joining_(!o.join.empty()), wanted_(o.players) {}

    void Step() {
        ++frame_;
        CWorld& world = World();
        net::INetSession* session = Session();
        switch (stage_) {
        case Stage::Open:
            if (opt_.turnLimit >= 0) Cfg().TURN_LIMIT = opt_.turnLimit;
            if (opt_.allowRejoin) Cfg().ALLOW_REJOIN = 1;
            if (internet_) {
                if (!OpenInternetLobby(session)) return;
            } else if (opt_.offlinePlayers > 0) {
                Queues().Post(kCreateLobby, 2, 0, 0);
            } else if (opt_.host) {
                if (opt_.port > 0) Cfg().UsingPortNumber = opt_.port;
                if (!session || session->CreateLobby(0, "", "") != 0) return Fail("the lobby could not be opened");
                if (opt_.supplySet > static_cast<int>(world.SupplyDataBase.size()))
                    return Fail("there is no supply set " + std::to_string(opt_.supplySet));
                // The supply set the host picks, as on the lobby screen.
                if (opt_.supplySet > 0) Queues().Post(EVKIND::APPLY_SUPPLY_SET, opt_.supplySet, 0, 0);
                std::printf("lobby_open port=%d\n", Cfg().UsingPortNumber);
                std::fflush(stdout);
            } else {
                const auto colon = opt_.join.rfind(':');
                const int port = colon == std::string::npos ? Cfg().UsingPortNumber : std::atoi(opt_.join.c_str() + colon + 1);
                const std::string address = opt_.join.substr(0, colon);
                if (!session || port <= 0 || port > 65535 || session->JoinLobby(address, port, 0, "") != 0)
                    return Fail("could not join " + opt_.join);
            }
            stage_ = Stage::Seat;
            wait_ = 10;
            break;
        case Stage::Seat:
            if (--wait_ > 0) break;
            Queues().Post(kTakeSeat, 1, 0, 0);
            Queues().Post(kReady, 1, 0, 0);
            stage_ = Stage::Start;
            wait_ = 30;
            break;
        case Stage::Start:
            if (!seated_ && world.Network() && world.Network()->OwnPlayerNumber() >= 1 &&
                world.Network()->OwnPlayerNumber() <= 4) {
                seated_ = true;
                std::printf("lobby_seat local=%d\n", world.Network()->OwnPlayerNumber());
                std::fflush(stdout);
            }
            // A request at the front of the queue lives a few frames only, and
            // the seat's answer may come later than that (a loaded machine, a
            // slow network): both are asked again until they have taken.
            ++startWait_;
            if (world.State == 1 && startWait_ % 60 == 0) {
                const CGamePlayer* own = OwnSeat(world);
                if (own == nullptr && !Queues().Contains(kTakeSeat)) Queues().Post(kTakeSeat, 1, 0, 0);
                if (own != nullptr && !own->Ready && !Queues().Contains(kReady)) Queues().Post(kReady, 1, 0, 0);
            }
            if (world.State == 2 && world.Battle) {
                std::printf("game_start players=%d local=%d\n", static_cast<int>(world.Players.size()),
                            world.Network() ? world.Network()->OwnPlayerNumber() : 0);
                std::fflush(stdout);
                stats_->MarkGameStart();
                watch_.Arm(world);
                stage_ = Stage::Play;
                break;
            }
            // A guest sent out of the lobby (its host gone, silent or sending
            // garbage, or a refusal) is back at the title: it says why and ends.
            if (joining_ && world.State == 0 && session && !session->Active()) {
                const std::string why = session->LeaveReason();
                std::printf("lobby_lost reason=%s\n", why.empty() ? "closed" : why.c_str());
                std::fflush(stdout);
                if (internet_ && opt_.rankMatch) {
                    // The assigned host is gone or unreachable: match again, avoiding it.
                    internet_->JoinFailed();
                    stage_ = Stage::Open;
                    return;
                }
                stage_ = Stage::Failed;
                App().Shutdown(1);
                return;
            }
            if (startWait_ % 1800 == 0) PrintLobbyWait(world);
            // An offline game starts at once; one that has not after a minute never will.
            if (opt_.offlinePlayers > 0 && startWait_ > 3600) return Fail("the game did not start");
            if (!joining_ && --wait_ <= 0) {
                wait_ = 30;
                const int wanted = opt_.offlinePlayers > 0 ? opt_.offlinePlayers : std::max(wanted_, 1);
                world.PlayerCount = wanted;
                if (opt_.offlinePlayers > 0 || AllSeatedAndReady(world, wanted)) Queues().Post(kStart, 1, 0, 0);
            }
            break;
        case Stage::Play:
            if (!world.Battle) return Fail("the game was left");
            if (world.Battle->State == 1 && world.Battle->RoundCounter != round_) {
                round_ = world.Battle->RoundCounter;
                std::printf("round_start round=%d\n", round_);
                std::fflush(stdout);
            }
            watch_.Check(world);
            if (seat_ && seat_->LeaveDue(*world.Battle)) {
                LeaveNow();
                break;
            }
            if (seat_) seat_->Step(*world.Battle);
            if (world.Battle->State == 2) {
                std::printf("game_end checksum=%08x rounds=%d winner=%d desyncs=%d\n", world.Checksum(),
                            world.Battle->RoundCounter, world.Battle->FirstCrowned, world.Battle->DesyncCount);
                std::fflush(stdout);
                stage_ = Stage::Linger;
                wait_ = 180;  // the host keeps relaying while the others finish
                resultDeadlineMs_ = plat::GetNowCount() + kResultWaitMs;
            }
            break;
        case Stage::Linger:
            watch_.Check(world);
            AfterNetwork();
            if (!ResultSettled(world)) break;
            if (settledAtMs_ == 0) settledAtMs_ = plat::GetNowCount() | 1;
            // A host also waits for a guest in its reconnection window: the
            // guest finishes the game only once it is back. And it stays
            // while its guests are connected (for a few seconds at most):
            // its last packets, the result notices, may still be unread
            // there, and closing its end now could reset their connections
            // with them.
            if (--wait_ <= 0 && !(hosting_ && GuestReturning(session)) &&
                !(hosting_ && GuestsConnected(session) && plat::GetNowCount() - settledAtMs_ < kHostLingerMs)) {
                if (internet_) internet_->Leave();
                App().Shutdown(0);
            }
            break;
        case Stage::Failed:
            break;
        }
    }

    // After every network service: a guest that lingers after the script's
    // leave goes at once when the host has gone. Its battle would otherwise
    // run on alone until the switch to the title, its computer seats deciding
    // here with nobody to answer them. A guest that loses the host in the
    // middle of the game leaves it the same way, with a line that says so
    // ("host_lost round=N"), where the screen would go back to the title.
    void AfterNetwork() {
        if (internet_ && hosting_ && stage_ != Stage::Open) internet_->HostFrame();
        if (internet_) PrintMessages();
        if (hosting_ || stage_ == Stage::Failed) return;
        if (stage_ == Stage::Linger && left_ && !World().NetworkActive()) App().Shutdown(0);
        net::INetSession* session = Session();
        if (stage_ == Stage::Play && session && session->HostLost()) {
            std::printf("host_lost round=%d\n", World().Battle ? World().Battle->RoundCounter : round_);
            std::fflush(stdout);
            stage_ = Stage::Failed;
            App().Shutdown(0);
        }
    }

private:
    enum class Stage { Open, Seat, Start, Play, Linger, Failed };

    static const CGamePlayer* OwnSeat(const CWorld& world) {
        const int own = world.Network() ? world.Network()->OwnPlayerNumber() : 0;
        for (const auto& p : world.Players)
            if (p && p->PlayerNumber == own) return p.get();
        return nullptr;
    }

    static bool GuestsConnected(net::INetSession* session) {
        if (!session || !session->Active()) return false;
        const auto& peers = session->Connection().Peers();
        for (std::size_t i = 1; i < peers.size(); ++i)
            if (peers[i].handle > 0 && peers[i].entered && peers[i].returnDeadlineMs == 0) return true;
        return false;
    }

    static bool GuestReturning(net::INetSession* session) {
        if (!session || !session->Active()) return false;
        for (const net::PeerEntry& e : session->Connection().Peers())
            if (e.AwaitingReturn()) return true;
        return false;
    }

    static bool AllSeatedAndReady(const CWorld& world, int wanted) {
        if (static_cast<int>(world.Players.size()) < wanted) return false;
        for (const auto& p : world.Players)
            if (!p || p->Ready == 0) return false;
        return true;
    }

    // A start that is long overdue says what the lobby looks like here, so
    // that a test that times out shows why.
    void PrintLobbyWait(const CWorld& world) {
        char seats[64] = "";
        int used = 0;
        for (const auto& p : world.Players)
            if (p && used < 48)
                used += std::snprintf(seats + used, sizeof seats - used, " %d%c", p->PlayerNumber, p->Ready ? 'r' : '-');
        std::fprintf(stderr, "lobby_wait frame=%d state=%d own=%d countdown=%d queued=%d%d%d seats:%s\n", frame_,
                     world.State, world.Network() ? world.Network()->OwnPlayerNumber() : 0, world.StartCountdown,
                     Queues().Contains(kTakeSeat), Queues().Contains(kReady), Queues().Contains(kStart), seats);
    }

    // The script's leave, then a short linger so that the packets on their way
    // still go out. The host goes first: a host that sent to machines already
    // gone would wait through its resending.
    void LeaveNow() {
        PrintLeave(*seat_, opt_, *stats_);
        left_ = true;
        stage_ = Stage::Linger;
        wait_ = hosting_ ? 45 : 150;
    }

    void Fail(const std::string& why) {
        std::fprintf(stderr, "vellmora: %s\n", why.c_str());
        stage_ = Stage::Failed;
        if (internet_) internet_->Leave();
        App().Shutdown(1);
    }

    // Internet play: the session's steps until the lobby is due, then the
    // lobby this machine hosts or joins. False while the lobby is not open.
    bool OpenInternetLobby(net::INetSession* session) {
        switch (internet_->Step()) {
        case CInternetPlay::Result::Working: return false;
        case CInternetPlay::Result::Failed:
            stage_ = Stage::Failed;
            App().Shutdown(1);
            return false;
        case CInternetPlay::Result::Host:
            hosting_ = true;
            joining_ = false;
            wanted_ = internet_->Players();
            if (opt_.port > 0) Cfg().UsingPortNumber = opt_.port;
            if (!session || session->CreateLobby(internet_->LobbyFlags(), internet_->RoomName(), "") != 0) {
                Fail("the lobby could not be opened");
                return false;
            }
            std::printf("lobby_open port=%d\n", Cfg().UsingPortNumber);
            std::fflush(stdout);
            return true;
        case CInternetPlay::Result::Join:
            hosting_ = false;
            joining_ = true;
            if (!session || session->JoinLobby(internet_->JoinAddress(), internet_->JoinPort(), internet_->LobbyFlags(), "") != 0) {
                std::printf("join_failed address=%s:%d\n", internet_->JoinAddress().c_str(), internet_->JoinPort());
                std::fflush(stdout);
                internet_->JoinFailed();
                return false;
            }
            return true;
        }
        return false;
    }

    // A rank match waits after its end for the service's answer to the
    // result report (the rank change, or a message), then says it:
    // "result rank=R rate=N/D", or "result none" when the game was not rated.
    bool ResultSettled(const CWorld& world) {
        if (!internet_ || !opt_.rankMatch || resultSaid_) return true;
        const bool finished = world.Battle && (world.Battle->Flags & BATTLEFLAG::RESULTS_FINISHED);
        if (!finished && plat::GetNowCount() - resultDeadlineMs_ < 0) return false;
        resultSaid_ = true;
        const ProgressValues& p = Save().Progress;
        if (HeadlessRulesUi().RankChanges > 0)
            std::printf("result rank=%d rate=%d/%d\n", p.CurrentRank, p.CurrentRateNumerator, p.CurrentRateDenominator);
        else
            std::printf("result none%s\n", finished ? "" : " timeout");
        std::fflush(stdout);
        return true;
    }

    // Messages the game showed (a headless run has nobody to read them).
    void PrintMessages() {
        const std::vector<std::string>& shown = HeadlessRulesUi().Shown;
        for (; messagesSaid_ < shown.size(); ++messagesSaid_) {
            std::string text = shown[messagesSaid_];
            for (std::size_t k = 0; (k = text.find('\n', k)) != std::string::npos;) text.replace(k, 1, "\\n");
            std::printf("message %s\n", text.c_str());
        }
        std::fflush(stdout);
    }

    AppOptions opt_;
    std::shared_ptr<CScriptedSeat> seat_;
    std::shared_ptr<NetStats> stats_;
    std::shared_ptr<CInternetPlay> internet_;
    bool hosting_ = false;
    bool joining_ = false;
    int wanted_ = 0;               // the players the game starts with
    static constexpr int kResultWaitMs = 45000;
    static constexpr int kHostLingerMs = 5000;
    int resultDeadlineMs_ = 0;
    int settledAtMs_ = 0;   // when the result was settled (ms clock, 0 before)
    bool resultSaid_ = false;
    std::size_t messagesSaid_ = 0;
    CSeatWatch watch_;
    Stage stage_ = Stage::Open;
    int frame_ = 0;
    int wait_ = 0;
    int round_ = 0;
    int startWait_ = 0;
    bool seated_ = false;
    bool left_ = false;
};

// The update check of the start-up (AUTO_UPDATE): the request to the service
// runs on a worker from the start; its answer is acted on in a frame of the
// title's own loop, where the question box may run frames of its own. A
// newer version asks whether to open the download page and leave; a failure
// is told. Without a screen the answer is a line and nothing more.
void InstallUpdateCheck(AppHooks& hooks, const AppOptions& options) {
    auto holder = std::make_shared<std::unique_ptr<svc::CUpdateCheck>>();
    hooks.startUpdateCheck = [holder, headless = options.headless, url = options.serviceUrl] {
        auto session = std::make_shared<svc::CSession>(ConfiguredServiceTransport(url));
        svc::UpdatePrompts prompts;
        if (headless) {
            prompts.ask = [](const std::string&, const std::string&) { return false; };
        } else {
            // The blank lines keep the question's last line above the buttons.
            prompts.ask = [](const std::string& caption, const std::string& text) {
                return US::AskYesNoTitled(caption, text + "\n\n", 1.5, true) != 0;
            };
            // The failure's long line is wider than the window: it is broken
            // where its sentence turns ("...場合は" / "コンフィグから...").
            prompts.tell = [](const std::string& caption, std::string text) {
                const std::string turn = "場合は";
                const auto at = text.find(turn + "コンフィグ");
                if (at != std::string::npos) text.insert(at + turn.size(), "\n");
                US::ShowMessage(caption, text);
            };
            prompts.leave = [](const std::string& page) {
                if (plat::OpenURL(page) != 0) plat::LogPrintf("update: the page %s could not be opened\n", page.c_str());
                Queues().Post(EVKIND::QUIT, -1, -1, -1);
            };
        }
        *holder = std::make_unique<svc::CUpdateCheck>(session, Cfg().SUPPORT_SITE, false, std::move(prompts));
        (*holder)->Start();
    };
    auto inner = hooks.worldUpdate;
    hooks.worldUpdate = [holder, inner, headless = options.headless] {
        if (inner) inner();
        GameApp& app = App();
        svc::CUpdateCheck* check = holder->get();
        if (!check || app.Nested != 0 || app.Mode != 1) return;
        const svc::CUpdateCheck::State state = check->Step();
        if (state == svc::CUpdateCheck::State::Running) return;
        if (headless) {
            const char* said = state == svc::CUpdateCheck::State::Newest ? "newest"
                               : state == svc::CUpdateCheck::State::Failed ? "failed"
                                                                          : "newer";
            std::printf("update %s published=%d\n", said, check->Published());
            std::fflush(stdout);
        }
        holder->reset();
    };
}

}  // namespace

void InstallGameSubsystems(const AppOptions& options) {
    AppHooks& hooks = Hooks();
    InstallRulesHooks(hooks);
    InstallBattleLogWriter();
    SetCardNameLookup([](int id) -> std::string {
        const CCardData* data = FindCardData(World().CardData, id);
        return data ? data->Name : std::string();
    });

    // The game scene loads the pictures of the battle's ten market cards.
    Images().MarketProvider = [](MarketPictures* out) -> int {
        const CWorld& world = World();
        if (!world.Battle) return -1;
        out->ImageIndices.clear();
        out->LeagueImageIndex = -1;
        for (int id : world.Battle->MarketIds) {
            const CCardData* data = FindCardData(world.CardData, id);
            if (!data) continue;
            out->ImageIndices.push_back(data->Image);
            if (id == CARDID::C25_LEAGUE) out->LeagueImageIndex = data->Image;
        }
        return 0;
    };

    // The connection of network play, and the local-only lobby of offline games.
    auto lobby = std::make_unique<net::CLobby>(World(), Queues());
    net::LobbyHooks& lh = lobby->Hooks();
    lh.keyHold = [](int scan) { return scan >= 0 && scan < 256 ? Input().KeyHold[scan] : 0; };
    lh.keyPressed = [](int scan) { return Input().Pressed(scan); };
    lh.cancelPressed = [] { return Input().VButtonHold[VBUTTON::X] == 1; };
    // The address guests are told: the LAN address. The public address of
    // the Internet address check, once there is one, goes before it here.
    lh.ownAddress = [] { return plat::LanAddress(); };
    // The game port on the router (USE_UPNP): mapped at hosting on a thread
    // of its own, the result applied each frame, removed at exit.
    // VELLMORA_UPNP_URL names the router's description address (tests point
    // it at a fake router) instead of discovery on the local network.
    net::PortMapperSettings upnp;
    if (const char* url = std::getenv("VELLMORA_UPNP_URL")) upnp.descriptionUrl = url;
    // The question after a failure is the game's own box, whose frames go on
    // (heartbeats, guests coming in) while the player reads it; its first
    // line names the failed step.
    upnp.ask = [](const std::string& caption, const std::string& text) {
        return US::AskYesNo("[" + caption + "]\n" + text + "\n\n\n", 1.5, true) != 0;
    };
    upnp.disable = [] { Cfg().DisableUpnp(); };
    auto mapper = std::make_shared<net::CPortMapper>(std::move(upnp));
    lh.mapPort = [mapper](int port) { mapper->Map(port, plat::LanAddress()); };
    lh.unmapPort = [mapper] { mapper->Unmap(); };
    hooks.removePortMapping = lh.unmapPort;
    lh.connecting = [](bool shown) { shown ? US::ShowConnecting() : US::HideConnecting(); };
    if (options.seedGiven) lobby->SetSeedOverride(options.seed & 0xFFFF);
    World().SetNetwork(std::move(lobby));
    hooks.networkPoll = [mapper] {
        World().NetworkService();
        mapper->Poll();
    };
    hooks.leaveNetworkGame = [] {
        if (World().Network()) World().Network()->Close();
    };
    hooks.shutdownNetwork = hooks.leaveNetworkGame;

    if (!options.headless) {
        InstallScreenRulesUi(hooks);
        // A blocking request of the matching service shows the connecting
        // indicator while the screen keeps moving; a closed window or a quit
        // request leaves it early.
        svc::SetWaitHooks({[](const std::string& caption) { UConnecting::ShowWithCaption(caption); },
                           [] { US::HideConnecting(); },
                           [](const std::function<bool()>& done) {
                               return US::detail::RunModal(done, false) == US::detail::ModalEnd::Done;
                           }});
    } else {
        // Without a screen the waits of the rules (an attack waiting for the
        // other machines' answers) still run whole frames: the network and
        // the views move, and the waiting effect applies what it waits for.
        HeadlessRulesUi().OnFrame = [] {
            GameApp& app = App();
            if (!app.BeginModalFrame()) return false;
            const EvPack* front = Queues().Front(kMainQueue);
            if (front && front->Kind == EVKIND::ABORT && front->Value[0] != 0) {
                Queues().Take(kMainQueue, EVKIND::ABORT, nullptr);
                return false;
            }
            app.RunFrameStep();
            app.Update();
            app.Render();
            return true;
        };
        // Without a screen nobody draws the view messages: they are dropped
        // each frame instead of piling up.
        auto update = hooks.worldUpdate;
        hooks.worldUpdate = [update] {
            if (update) update();
            Queues().Clear(kViewQueue);
            Queues().Clear(kViewDelayed);
        };
    }

    // The player's progress: every game that ends is written to the store.
    InstallProgressRecorder(hooks);
    InstallUpdateCheck(hooks, options);

    // The scripted local seat (--actions); the file was checked at start-up.
    std::shared_ptr<CScriptedSeat> seat;
    if (!options.actions.empty()) {
        script::ActionScript parsed;
        std::string error;
        if (script::LoadActionScript(options.actions, &parsed, &error) != 0) {
            std::fprintf(stderr, "vellmora: --actions: %s\n", error.c_str());
            App().Shutdown(2);
        }
        seat = std::make_shared<CScriptedSeat>(std::move(parsed));
    }

    auto stats = std::make_shared<NetStats>();
    if (options.stats) {
        auto shutdown = hooks.shutdownNetwork;
        hooks.shutdownNetwork = [stats, shutdown] {
            stats->Print();
            if (shutdown) shutdown();
        };
    }

    // --autoplay: once a game runs, a computer player plays the local seat.
    // The seat stays a human seat for every other machine: its decisions
    // travel through the relay like a person's.
    if (options.autoplay) {
        auto inner = hooks.worldUpdate;
        hooks.worldUpdate = [inner] {
            CWorld& world = World();
            if (world.State == 2 && world.Battle && world.Battle->LocalPlayer) {
                CGamePlayer* own = world.Battle->LocalPlayer;
                if (!own->IsCPU && !own->Autoplay) world.MakeAutoplay(own);
            }
            if (inner) inner();
        };
    }

    std::shared_ptr<CInternetPlay> internet;
    if (options.Internet()) {
        internet = std::make_shared<CInternetPlay>(options);
        lh.kickMatchingUser = [internet](int userId) { internet->Kick(userId); };
        internet->mapPort = lh.mapPort;
        // The invitation line: the public address of the address check, else the LAN one.
        lh.ownAddress = [internet] {
            return internet->OwnAddress().empty() ? plat::LanAddress() : internet->OwnAddress();
        };
    }
    if (options.offlinePlayers > 0 || options.host || !options.join.empty() || internet) {
        auto game = std::make_shared<CCommandLineGame>(options, seat, stats, internet);
        hooks.commandLineGame = [game] { game->Step(); };
        auto poll = hooks.networkPoll;
        hooks.networkPoll = [game, poll] {
            if (poll) poll();
            game->AfterNetwork();
        };
    } else if (seat) {
        // A game started from the title: the script plays the local seat and
        // leaves it as on the command line.
        hooks.commandLineGame = [seat, options, stats] {
            CWorld& world = World();
            if (world.State != 2 || !world.Battle) return;
            if (seat->LeaveDue(*world.Battle)) {
                PrintLeave(*seat, options, *stats);
                App().Shutdown(0);
            }
            seat->Step(*world.Battle);
        };
    }
    // A question asked by the scripted seat runs frames of its own, whose
    // update must not step the driver again (it would ask again, and again).
    if (auto step = hooks.commandLineGame) {
        hooks.commandLineGame = [step] {
            static int depth = 0;
            if (depth > 0) return;
            ++depth;
            step();
            --depth;
        };
    }
}

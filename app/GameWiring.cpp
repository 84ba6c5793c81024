#include "app/GameWiring.h"

#include <cstdio>
#include <memory>
#include <string>

#include "app/AppHooks.h"
#include "app/Config.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "display/Effects.h"
#include "net/Lobby.h"
#include "platform/Window.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/CardData.h"
#include "rules/RulesHooks.h"
#include "rules/World.h"
#include "screen/ScreenRulesUi.h"

namespace {

// The lobby kinds a command-line game posts, as the title menu and the lobby
// screen would.
enum : int { kCreateLobby = 8, kTakeSeat = 92, kReady = 93, kStart = 94 };

// Drives a game given on the command line: opens or joins the lobby, takes a
// seat, gets ready, starts when everybody is there, and prints one line when
// the game has ended.
class CCommandLineGame {
public:
    explicit CCommandLineGame(const AppOptions& o) : opt_(o) {}

    void Step() {
        ++frame_;
        CWorld& world = World();
        net::INetSession* session = dynamic_cast<net::INetSession*>(world.Network());
        switch (stage_) {
        case Stage::Open:
            if (opt_.offlinePlayers > 0) {
                Queues().Post(kCreateLobby, 2, 0, 0);
            } else if (opt_.host) {
                if (opt_.port > 0) Cfg().UsingPortNumber = opt_.port;
                if (!session || session->CreateLobby(0, "", "") != 0) return Fail("the lobby could not be opened");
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
            if (world.State == 2 && world.Battle) {
                std::printf("game_start players=%d local=%d\n", static_cast<int>(world.Players.size()),
                            world.Network() ? world.Network()->OwnPlayerNumber() : 0);
                std::fflush(stdout);
                stage_ = Stage::Play;
                break;
            }
            if (opt_.join.empty() && --wait_ <= 0) {
                wait_ = 30;
                const int wanted = opt_.offlinePlayers > 0 ? opt_.offlinePlayers : std::max(opt_.players, 1);
                world.PlayerCount = wanted;
                if (opt_.offlinePlayers > 0 || AllSeatedAndReady(world, wanted)) Queues().Post(kStart, 1, 0, 0);
            }
            break;
        case Stage::Play:
            if (!world.Battle) return Fail("the game was left");
            if (world.Battle->State == 2) {
                std::printf("game_end checksum=%08x rounds=%d winner=%d desyncs=%d\n", world.Checksum(),
                            world.Battle->RoundCounter, world.Battle->FirstCrowned, world.Battle->DesyncCount);
                std::fflush(stdout);
                stage_ = Stage::Linger;
                wait_ = 180;  // the host keeps relaying while the others finish
            }
            break;
        case Stage::Linger:
            if (--wait_ <= 0) App().Shutdown(0);
            break;
        case Stage::Failed:
            break;
        }
    }

private:
    enum class Stage { Open, Seat, Start, Play, Linger, Failed };

    static bool AllSeatedAndReady(const CWorld& world, int wanted) {
        if (static_cast<int>(world.Players.size()) < wanted) return false;
        for (const auto& p : world.Players)
            if (!p || p->Ready == 0) return false;
        return true;
    }

    void Fail(const std::string& why) {
        std::fprintf(stderr, "vellmora: %s\n", why.c_str());
        stage_ = Stage::Failed;
        App().Shutdown(1);
    }

    AppOptions opt_;
    Stage stage_ = Stage::Open;
    int frame_ = 0;
    int wait_ = 0;
};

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
    lh.pumpWindow = [] { plat::ProcessMessage(); };
    World().SetNetwork(std::move(lobby));
    hooks.networkPoll = [] { World().NetworkService(); };
    hooks.leaveNetworkGame = [] {
        if (World().Network()) World().Network()->Close();
    };
    hooks.shutdownNetwork = hooks.leaveNetworkGame;

    if (!options.headless) {
        InstallScreenRulesUi(hooks);
    } else {
        // Without a screen nobody draws the view messages: they are dropped
        // each frame instead of piling up.
        auto update = hooks.worldUpdate;
        hooks.worldUpdate = [update] {
            if (update) update();
            Queues().Clear(kViewQueue);
            Queues().Clear(kViewDelayed);
        };
    }

    if (options.offlinePlayers > 0 || options.host || !options.join.empty()) {
        auto game = std::make_shared<CCommandLineGame>(options);
        hooks.commandLineGame = [game] { game->Step(); };
    }
}

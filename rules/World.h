#pragma once
// The single object that holds the current game and its lobby: settings, card
// master and supply-set tables, players, the running battle, the connection
// object. Outlives the scenes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/EvPack.h"
#include "rules/CardData.h"
#include "rules/GamePlayer.h"
#include "rules/Tutorial.h"

class CBattle;
class INetwork;
class IMatchService;
class CGameGate;
struct GameReplay;

// The start record of kind 24 as the world reads it from the record's text
// area (16-bit values from text offset 0, as the start packet lays them out).
struct StartRecord {
    int FirstPlayer = 1;
    int Seed = 0;
    int PlayerCount = 4;
    int SupplySetNumber = 1;
    int Market[10] = {};
    int ExtraRule = 0;
    int VariantRule = 0;
    int Registered = 0;
    int MatchingRoom = 0;
    int HostSeat = 1;       // the seat of the machine that hosts (9: it only watches)
    int TurnLimit = 0;      // the host's seconds per decision of a person (0: none)
    int AllowRejoin = 0;    // a player lost for good may come back to the seat later (1)
    // Reads / writes the 16-bit layout in EvPack::Text.
    static StartRecord FromText(const char* text);
    void ToText(char* text) const;
};

class CWorld {
public:
    CWorld();
    ~CWorld();
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // --- state and lobby ---
    int State = 0;                   // 0 idle, 1 lobby running, 2 game running
    int RoomId = 0;
    int PlayerCount = 4;
    int SupplySetNumber = 1;
    int MarketIds[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    char SupplySetName[64] = {};     // UTF-8
    int ExtraRule = 0;
    int VariantRule = 0;             // from HAND_ELIMINATION
    int Registered = 0;
    int LocalOnly = 0;
    int MatchingRoom = 0;
    int RoomExpiry = 18000;
    int RegistrationState = 0;
    int StartCountdown = 1;
    int PasswordRoom = 0;
    char RoomName[24] = {};          // CP932
    char RoomPassword[9] = {};
    int VariantChoice[4] = {-1, -1, -1, -1};  // seats 1..4
    int AnswerTable[5] = {};         // defence answers / end-of-game acknowledgements
    int AckCountdown = 0;            // result-acknowledgement countdown (frames)
    int AskedSeats[5] = {};          // seats 1..4 the host asked for an answer (from its notices)
    int UploadCountdown = 0;         // set by the network layer; 1 restarts the upload
    int HostSeat = 1;                // the hosting machine's seat; it also acts for computer seats
    // Seconds a person has for one decision before this machine's computer
    // player makes it for them (0: no limit; never in matching rooms). The
    // host's setting, carried by the start record.
    int TurnLimit = 0;
    // A player whose machine was lost for good may come back to the seat
    // (the host's setting, carried by the start record).
    int AllowRejoin = 0;

    // --- tables ---
    SupplyTable SupplyDataBase;
    CardTable CardData;

    // --- players and game ---
    std::vector<PlayerPtr> Players;
    std::unique_ptr<CBattle> Battle;
    int ActionCount = 0;
    std::vector<TutorialPage> Tutorial;   // the tutorial pages, loaded at game start

    // --- connection and matching service ---
    INetwork* Network() const { return network_.get(); }
    void SetNetwork(std::unique_ptr<INetwork> network);
    IMatchService& MatchService();
    void SetMatchService(std::unique_ptr<IMatchService> service);
    // A connection is open: the game is played through the host relay.
    bool NetworkActive() const;
    // This machine decides for the computer players (host or offline).
    bool RunsCpuPlayers() const;
    // This machine's player number: the connection's own number, 1 offline.
    int OwnPlayerNumber() const;

    // --- lookups ---
    CGamePlayer* FindPlayerD(const char* caller, int line, int playerNumber, bool quiet = false);
    CGamePlayer* FindPlayerByOrder(int order, bool quiet = false);
    CGamePlayer* Player(int index);  // 0-based into Players
    // Adds a player record (lobby). Returns it.
    CGamePlayer* AddPlayer(const std::string& name, int playerNumber, int userId, bool cpu);
    // Adds a computer player with the smallest free number named "CPU%02d"; null when full.
    CGamePlayer* AddCpuPlayer();
    // The seats of a game about to start, ascending: the seated players and
    // the lowest free seats that computer players will fill up to the
    // player count.
    std::vector<int> SeatsToPlay() const;
    void RemovePlayer(int playerNumber);
    // Makes a player a computer player (substitution) and sets it up for the running battle.
    void MakeCpu(CGamePlayer* player);
    // Lets a computer player play the local human seat on this machine only.
    void MakeAutoplay(CGamePlayer* player);
    // This machine runs the computer player that decides for p: the host (or
    // an offline game) for computer seats, the seat's own machine when autoplayed.
    bool DecidesFor(const CGamePlayer& p) const;

    // --- card master ---
    CCardData* CardDataOf(int id) const { return FindCardData(CardData, id); }
    int LoadCardMaster();
    int LoadSupplySets();

    // --- game ---
    void InitAllPlayer(const int openingHands[4], const int orders[4]);
    // Starts a game from the start record of kind 24 (state 1 -> 2).
    int StartGame(const EvPack& record);
    // Starts watching a recorded game: its seats, its start, and its records
    // fed in their order to this machine, which decides for nobody.
    int ReplayGame(const GameReplay& replay);
    // A returning player's machine catches up with the game so far (the
    // host's recording): a game running here that applied a part of it goes
    // on with the rest; otherwise the game starts again from its start record
    // and all of it is fed. Either way the records come only from `game` until
    // ReplayFed() (then StopFeed), and `ownSeat` is a computer player's
    // (played by the host) until the host hands it back. -1 when the game
    // here is not a part of the host's (nothing is changed then) or the start
    // failed.
    int CatchUp(const GameReplay& game, int ownSeat);
    void StopFeed();
    // A seat that a computer player played goes back to its person (the
    // machine that plays it decides for it again).
    void MakePerson(CGamePlayer* player);
    // The running (or last) game's replay; nullptr before the first game.
    const GameReplay* Recording() const;
    // A replay is running and every record it holds has been applied.
    bool ReplayFed() const;
    void Update();
    void NetworkService();
    void SetDefaultRules();
    // Back to the title: the battle and the players go, default rules, state 0.
    // (The connection's own player number going back to 9 is the network
    // layer's part of leaving.)
    void Reset();

    // An end of turn waits in the main queue (the current player is about to change).
    bool TurnChangePending() const;

    // Desync detection: the battle's running hash (0 outside a game).
    std::uint32_t Checksum() const;

private:
    std::unique_ptr<INetwork> network_;
    std::unique_ptr<IMatchService> match_;
    std::unique_ptr<CGameGate> gate_;     // checks and records the records of the running game
};

// The world of the game bound to this thread (rules/Game.h), else the application's.
CWorld& World();
CWorld* BindWorld(CWorld* world);

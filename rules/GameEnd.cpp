// The end of the game: coronation, extension, accession, the ranking, the
// experience and support points, the battle record for the matching service
// and the result handling until the players leave.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ErrorReport.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "platform/Random.h"
#include "platform/System.h"
#include "record/GameRecord.h"
#include "record/Replay.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/GamePlayer.h"
#include "rules/MatchService.h"
#include "rules/Network.h"
#include "rules/RulesUi.h"
#include "rules/World.h"

// Mode 0 only passes the turn, mode 1 also crowns the current player, and mode 2 makes them
// accede, which ends the game. A player who has already accepted their crown skips straight to the
// turn passing unless the mode is 2.
void CBattle::EndTurn(int mode) {
    CWorld& w = World();
    IRulesUi& ui = RulesUi();
    CGamePlayer* q = CurrentPlayer;
    if (!q) return;
    const int number = q->PlayerNumber;
    // The crowning turn is saved in round numbers. It is the RoundCounter value, not the
    // TurnCounter value.
    if (mode > 0 && !q->Crowned) {
        if (PlayerResultRecord* r = q->Result()) r->coronation_turn = RoundCounter;
        if (w.Players.size() >= 2) {
            if (mode != 2) RecordLine(gamerecord::kCodeOther, q->PrincessId(), number, "戴冠式を迎えました。");
            PostCutIn(mode == 2 ? CUTIN::ACCESSION : CUTIN::CORONATION, number);
        } else {
            PostCutIn(CUTIN::ACCESSION, number);
            q->Crowned = 1;
            Accession(number);
            return;
        }
        // Crowned is set before Accession runs, so the ranking and the records see the player as
        // crowned.
        q->Crowned = 1;
        if (mode == 2) {
            Accession(number);
            return;
        }
        // Only the first player to be crowned is stored here. This is the player whose points
        // CoronationCheck keeps watching from then on.
        if (FirstCrowned == 0) FirstCrowned = number;
    } else if (mode == 2) {
        // Thirty points end the game for a player already crowned too: in an
        // extension nobody would accede otherwise.
        PostCutIn(CUTIN::ACCESSION, number);
        Accession(number);
        return;
    }
    const bool extraTurn = (q->Ability & ABILITY::EXTRA_TURN) != 0;
    // After the first crowning, every uncrowned player drops out at the end of their own turn. An
    // extra turn postpones that.
    if (FirstCrowned != 0 && !q->Crowned && !extraTurn) q->InGame = 0;
    q->EndTurnReset();
    // During an extra turn, neither TurnCounter nor the current player changes. A copy's PlayTurns
    // therefore spots the end of such a turn only when the phase moves back.
    if (extraTurn) {
        q->Ability |= ABILITY::IN_EXTRA_TURN;
    } else {
        ++TurnCounter;
        CGamePlayer* next = q->Next;
        // The walk along the ring goes past players who are out, and it takes at most one step per
        // player, so a ring where nobody is left still stops. Example: ring 1→2→3→1 with q = 1 and
        // 2 out: next goes from 2 to 3 and stops there.
        for (std::size_t i = 0; next && i < w.Players.size() && !next->InGame; ++i) next = next->Next;
        if (!next || !next->InGame) next = q;
        CurrentPlayerNumber = next->PlayerNumber;
        // A round is counted each time the turn comes back to FirstPlayerNumber. CoronationCheck
        // moves that number to the crowned player when an extension begins.
        if (CurrentPlayerNumber == FirstPlayerNumber) ++RoundCounter;
    }
    ui.PlaySe(SE::NEXTTURN);
    Begin_Phase();
}

// Nothing happens unless the current player is the first one crowned, has 20 points or more, there
// is no extension yet, and they are not in an extra turn.
void CBattle::CoronationCheck() {
    CWorld& w = World();
    CGamePlayer* q = CurrentPlayer;
    if (!q) return;
    const int number = q->PlayerNumber;
    if (FirstCrowned == number && !Extension && q->Points >= 20 && !(q->Ability & ABILITY::IN_EXTRA_TURN)) {
        const bool another = std::any_of(w.Players.begin(), w.Players.end(),
                                         [q](const PlayerPtr& p) { return p.get() != q && p->Points >= 20; });
        // If some other player has also reached 20, the game goes into an extension, and rounds
        // are then counted from the crowned player.
        if (another) {
            Extension = 1;
            FirstPlayerNumber = number;
        } else if (ControlsCurrentPlayer()) {
            Raise(EVKIND::GAME_END, number, -1, -1, RelayCodeOf(EVKIND::GAME_END));
        }
    }
    // A crowned player whose points fell below 20 loses the crown. Walking the ring from the next
    // player, each player under 20 gets their crown taken away and comes back into the game. The
    // first player found with 20 or more becomes FirstCrowned and the walk ends there.
    if (!Extension && FirstCrowned == number && q->Points < 20) {
        q->Crowned = 0;
        FirstCrowned = 0;
        for (CGamePlayer* p = q->Next; p && p != q; p = p->Next) {
            if (p->Points < 20) {
                p->Crowned = 0;
                p->InGame = 1;
            } else {
                FirstCrowned = p->PlayerNumber;
                break;
            }
        }
    }
}

// Each of the four result slots is rebuilt from scratch. Score = Points*100 − Order + 5, plus 10
// for a princess. Example: 25 points, order 2, with a princess gives 2500 − 2 + 5 + 10 = 2513.
int CBattle::sub_CalculateScoreRank() {
    CWorld& w = World();
    for (int n = 1; n <= 4; ++n) {
        BattleResult& r = Results[n - 1];
        r = BattleResult{};
        r.PlayerNumber = n;
        if (const CGamePlayer* p = w.FindPlayerD("CBattle::sub_CalculateScoreRank", __LINE__, n, true)) {
            r.Score = p->Points * 100 - p->Order + 5 + (p->Princess ? 10 : 0);
            r.Princess = p->PrincessNumber();
        }
    }
    std::array<int, 4> order = {0, 1, 2, 3};
    // The sort is stable, so when two scores are equal the lower seat number gets the better rank.
    // All four slots get a rank, including the empty seats.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return Results[a].Score > Results[b].Score; });
    for (int i = 0; i < 4; ++i) Results[order[i]].Rank = i + 1;
    const int best = Results[order[0]].PlayerNumber;
    // The function returns the number of the best seat, or 0 if nobody sits in that seat.
    return w.FindPlayerD("CBattle::sub_CalculateScoreRank", __LINE__, best, true) ? best : 0;
}

void CBattle::UpdateExperience(int* oldExp, int* newExp) {
    CWorld& w = World();
    ProgressValues& progress = Save().Progress;
    sub_CalculateScoreRank();
    if (oldExp) *oldExp = progress.ExperienceTotal;
    // A local number of 9, or no valid local seat, earns a flat 100 experience.
    if (LocalPlayerNumber == 9 || !LocalPlayer || LocalPlayer->PlayerNumber < 1 || LocalPlayer->PlayerNumber > 4) {
        progress.ExperienceTotal += 100;
    } else {
        const int humans = static_cast<int>(
            std::count_if(w.Players.begin(), w.Players.end(), [](const PlayerPtr& p) { return !p->IsCPU; }));
        const int rank = std::clamp(Results[LocalPlayer->PlayerNumber - 1].Rank, 1, 4);
        // Example: the local player has 25 points and comes first against two humans. The gain is
        // 25 + kRankBonus[0]*2*2.
        progress.ExperienceTotal += LocalPlayer->Points + kRankBonus[rank - 1] * humans * 2;
        int sum = 0;
        for (int& s : progress.Support) {
            // The effect generator leaves CpuRandom and the battle seed alone. In a copy, it is
            // the copy's own effect generator that gets used.
            s += 20 + plat::EffectRandom().Uniform(20);   // not the game generator: the game is over
            sum += s;
        }
        progress.SupportSum = sum;
    }
    if (newExp) *newExp = progress.ExperienceTotal;
}

void CBattle::Accession(int playerNumber) {
    // Setting State to 2 first means that a second call, such as from GAME_END after EndTurn, does
    // nothing.
    if (State == 2) return;
    State = 2;
    CWorld& w = World();
    IRulesUi& ui = RulesUi();
    if (IsNetworkGame() && Network->IsHost()) {
        // The end-of-game acknowledgements: one awaited per connected human guest.
        for (int& a : w.AnswerTable) a = 1;
        for (const auto& p : w.Players)
            if (!p->IsCPU && p->PlayerNumber != LocalPlayerNumber && p->PlayerNumber >= 1 && p->PlayerNumber <= 4)
                w.AnswerTable[p->PlayerNumber] = 0;
        w.AckCountdown = 1200;
    }
    if (w.MatchingRoom) ui.SetQuitLock(600);
    int oldExp = 0, newExp = 0;
    // UpdateExperience recalculates Results. sub_SendBattleRecord reads the ranks from Results, so
    // it has to run after it.
    UpdateExperience(&oldExp, &newExp);
    if (w.MatchingRoom) sub_SendBattleRecord();
    for (const BattleResult& r : Results) {
        // The game record names the player in the rank 1 slot. If that seat is empty, it records a
        // line with no princess instead.
        if (r.Rank != 1) continue;
        const CGamePlayer* p = w.FindPlayerD("CBattle::Accession", __LINE__, r.PlayerNumber, true);
        if (p && p->Princess) RecordLine(gamerecord::kCodeOther, p->PrincessId(), r.PlayerNumber, "即位しました。");
        else RecordLine(gamerecord::kCodeOther, 0, r.PlayerNumber, "大陸は混沌に包まれました。");
    }
    // Copies turn the game record off, so playing a copy never writes a log or a replay. If the
    // replay fails to write, the error is only logged.
    if (RecordEnabled()) {
        // The replay goes beside the battle log, under the same name.
        std::string log, error;
        if (WriteBattleLog(&log) == 0 && w.Recording() &&
            WriteReplayFile(*w.Recording(), ReplayPathFor(log), &error) != 0)
            plat::LogPrintf("%s\n", error.c_str());
    }
    PostCutIn(CUTIN::ACCESSION, playerNumber);
    // FirstCrowned ends up holding the player who acceded. A copy's Winner() reports this value.
    FirstCrowned = playerNumber;
    std::vector<ResultLine> lines;
    for (const BattleResult& r : Results) {
        const CGamePlayer* p = w.FindPlayerD("CBattle::Accession", __LINE__, r.PlayerNumber, true);
        if (!p) continue;
        lines.push_back(ResultLine{r.PlayerNumber, r.Rank, p->Points, r.Princess, p->Name});
    }
    ui.ShowResults(lines, oldExp, newExp);
}

// Fills the saved result of each seat that is taken. Computer seats are given rank 0.
void CBattle::sub_SendBattleRecord() {
    CWorld& w = World();
    for (int n = 1; n <= 4; ++n) {
        CGamePlayer* p = w.FindPlayerD("CBattle::sub_SendBattleRecord", __LINE__, n, true);
        if (!p) continue;
        PlayerResultRecord& r = Save().Results[n - 1];
        r.card_set_id = w.SupplySetNumber;
        r.user_id = p->UserId;
        r.rank = p->IsCPU ? 0 : Results[n - 1].Rank;
        r.order = p->Order;
        r.princess = p->PrincessId();
        r.supply.assign(std::begin(MarketIds), std::end(MarketIds));
        r.deck.clear();
        r.outside.clear();
        r.territory.clear();
        // The deck count is made up of the hand, the used cards, the deck and the discard pile.
        // Exiled cards that are kept or removed also count toward the deck, and all other exiled
        // cards go to outside.
        for (const Pile* pile : {&p->Hand, &p->Used, &p->Deck, &p->Discard})
            for (const auto& c : *pile) r.deck.push_back(c->Id);
        for (const auto& c : p->Exiled) {
            if (c->Status & (CARDSTATUS::KEPT | CARDSTATUS::REMOVED)) r.deck.push_back(c->Id);
            else r.outside.push_back(c->Id);
        }
        for (const Pile* pile : {&p->Dependency, &p->Domain})
            for (const auto& c : *pile) r.territory.push_back(c->Id);
        PileStatistics total{};
        p->TotalStatistics(&total);
        r.end_deck_count = total.deck_count;
        r.end_action_count = total.action_count;
        r.end_attack_count = total.attack_count;
        r.end_defense_count = total.defense_count;
        r.end_field_count = total.field_count;
        r.end_inheritance_count = total.inheritance_count;
        r.end_curse_count = total.curse_count;
        r.end_coin_average = total.coin_average;
        r.end_inner_inheritance_point = total.inner_inheritance_point;
        r.end_inheritance_point = p->Points;
        r.end_turn = RoundCounter;
    }
    // The host does not start the result report from here.
    if (!(IsNetworkGame() && Network->IsHost())) w.MatchService().StartResultReport(false);
}

namespace {

// "users_ranks": four numbers per player; fills rank, numerator, denominator
// of each player in player order. False when too short or malformed.
bool ParseUsersRanks(const std::string& text, int players, std::vector<std::array<int, 3>>* out) {
    // Fields are separated by commas, and empty fields are skipped. A field that does not begin
    // with a number makes the whole parse fail, but anything after the leading digits is ignored.
    // Example: "7,1,3,5,8,2,1,4" with 2 players gives {1,3,5} and {2,1,4}. The first number of
    // each group of four is dropped, and any numbers beyond players*4 are ignored.
    std::vector<int> numbers;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const std::string field = text.substr(pos, comma - pos);
        if (!field.empty()) {
            char* end = nullptr;
            const long v = std::strtol(field.c_str(), &end, 10);
            if (end == field.c_str()) return false;
            numbers.push_back(static_cast<int>(v));
        }
        pos = comma + 1;
    }
    if (static_cast<int>(numbers.size()) < players * 4) return false;
    out->clear();
    for (int i = 0; i < players; ++i) out->push_back({numbers[i * 4 + 1], numbers[i * 4 + 2], numbers[i * 4 + 3]});
    return true;
}

void ShowAndStoreRank(int rank, int numerator, int denominator) {
    ProgressValues& progress = Save().Progress;
    // A denominator of 0 is read as a rate of 0.
    const double oldRate = progress.CurrentRateDenominator ? double(progress.CurrentRateNumerator) / progress.CurrentRateDenominator : 0.0;
    const double newRate = denominator ? double(numerator) / denominator : 0.0;
    RulesUi().CloseWaitDialog();
    RulesUi().ShowRankChange(progress.CurrentRank, rank, oldRate, newRate);
    progress.CurrentRank = rank;
    progress.CurrentRateNumerator = numerator;
    progress.CurrentRateDenominator = denominator;
}

// Host: the result notice to every other human seat; with a list, each player
// that has a service account gets its own rank and rate, otherwise everybody
// is told that there is no result.
void SendResultNotices(INetwork& net, const CWorld& w, int localPlayer, const std::vector<std::array<int, 3>>* list) {
    for (const PlayerPtr& p : w.Players) {
        if (!p || p->IsCPU || p->PlayerNumber == localPlayer || p->PlayerNumber < 1 || p->PlayerNumber > 4) continue;
        const std::size_t i = static_cast<std::size_t>(p->PlayerNumber - 1);
        // The list is looked up by seat number minus one. A player with no UserId is sent nothing.
        // A seat the list does not reach gets the no-result notice, which has −1 in the numerator
        // position.
        if (list && i < list->size()) {
            if (p->UserId != 0) net.SendResultNotice(p->PlayerNumber, (*list)[i][1], (*list)[i][2], (*list)[i][0]);
        } else {
            net.SendResultNotice(p->PlayerNumber, -1, 0, 0);
        }
    }
}

}  // namespace

// This runs over and over until the player leaves. Status 0 means the report has not come back
// yet.
void CBattle::sub_ResultGame() {
    CWorld& w = World();
    IRulesUi& ui = RulesUi();
    const bool host = IsNetworkGame() && Network->IsHost();
    if (w.MatchingRoom && !(Flags & BATTLEFLAG::RESULTS_FINISHED)) {
        std::string ranks;
        const int status = w.MatchService().ResultStatus(&ranks);
        if (status != 0 && status != 200) {
            switch (status) {
                case 400: ui.ShowMessage("対戦記録の送信に失敗したかもしれません(400)。\n頻発する場合はサポートにご連絡下さい。"); break;
                case 401: ui.ShowMessage("セッション切れのため戦績は記録されませんでした。\n再度ログインして下さい"); break;
                case 500:
                    ui.ShowMessage("Internal Server Error!(500)\nサーバエラーのため戦績は記録できませんでした。\n暫く時間をおいて再度お試しください。");
                    break;
                case 503: ui.ShowMessage("サーバに接続できませんでした(503)\n現在サーバメンテナンス中です。\n後ほどお試し下さい。"); break;
                default: {
                    char text[128];
                    std::snprintf(text, sizeof text, "サーバに接続できませんでした(%d)\n後ほどお試し下さい。", status);
                    ui.ShowMessage(text);
                    break;
                }
            }
            // After a failure, the results count as finished, and the host tells its guests that
            // there is no result.
            Flags |= BATTLEFLAG::RESULTS_FINISHED;
            if (host) SendResultNotices(*Network, w, LocalPlayerNumber, nullptr);
            ui.SetQuitLock(0);
        } else if (status == 200 && host) {
            Flags |= BATTLEFLAG::RESULTS_FINISHED;
            std::vector<std::array<int, 3>> list;
            const int players = static_cast<int>(w.Players.size());
            if (ranks.empty()) {
                ui.ShowMessage("データの送信に失敗しました。\n何度も発生する場合はサポートにお問い合わせ下さい\nerror:users_rank is empty");
                SendResultNotices(*Network, w, LocalPlayerNumber, nullptr);
            } else if (!ParseUsersRanks(ranks, players, &list)) {
                ReportFatal("CBattle::sub_ResultGame", __LINE__, "モプシーが不正な戦績リストを拾いました。\n%s", ranks.c_str());
                SendResultNotices(*Network, w, LocalPlayerNumber, nullptr);
            } else {
                SendResultNotices(*Network, w, LocalPlayerNumber, &list);
                // The local player's own entry is looked up by seat number minus one, and the
                // lookup is limited by the player count because the list only has that many
                // entries.
                if (LocalPlayer && LocalPlayerNumber >= 1 && LocalPlayerNumber <= players) {
                    const auto& own = list[LocalPlayerNumber - 1];
                    ShowAndStoreRank(own[0], own[1], own[2]);
                }
            }
            ui.SetQuitLock(0);
        } else if (status == 200 && !host) {
            // Each time status 200 is seen, a guest checks ResultAckSent, so the acknowledgement
            // is sent only once.
            if (!ResultAckSent && IsNetworkGame()) {
                EvPack ack;
                ack.Kind = REQUEST::GAME_END_ACK;
                Network->SendToHost(REQUEST::GAME_END_ACK, ack);
                ResultAckSent = 1;
            }
            if (Flags & BATTLEFLAG::WAITING_SERVER) ui.ShowWaitDialog("サーバから戦績を受け取っています。\n暫くおまちください……");
        }
        EvPack ev;
        if (Queues().Take(kMainQueue, EVKIND::RESULT_NOTICE, &ev)) {
            Flags |= BATTLEFLAG::RESULTS_FINISHED;
            // In the notice, Value[0] is the numerator, Value[1] the denominator and Value[2] the
            // rank. A negative numerator means there is no result to show.
            if (ev.Value[0] >= 0) ShowAndStoreRank(ev.Value[2], ev.Value[0], ev.Value[1]);
        } else if (Queues().Take(kMainQueue, EVKIND::RESULTS_NO_DATA, &ev)) {
            Flags |= BATTLEFLAG::RESULTS_FINISHED;
        }
        // When UploadCountdown reaches 1 and there are still no results, the report is started
        // again with true.
        if (IsNetworkGame() && w.UploadCountdown == 1 && !(Flags & BATTLEFLAG::RESULTS_FINISHED))
            w.MatchService().StartResultReport(true);
    }
    if (Flags & BATTLEFLAG::LEFT) return;
    // When the player asks to leave before the results have arrived, the wait flag holds the exit
    // back until they do.
    if (Flags & BATTLEFLAG::WAITING_SERVER) {
        // The player asked to leave while the results were on their way.
        if (!(Flags & BATTLEFLAG::RESULTS_FINISHED)) return;
    } else {
        if (!ui.ResultsLeaveAsked()) return;
        if (w.MatchingRoom && !(Flags & BATTLEFLAG::RESULTS_FINISHED)) {
            Flags |= BATTLEFLAG::WAITING_SERVER;
            ui.ShowWaitDialog("サーバへ戦績を送信しています。\n暫くおまちください……");
            return;
        }
    }
    // LEFT ensures the steps of leaving run only once.
    Flags |= BATTLEFLAG::LEFT;
    ui.FadeOutMusic();
    ui.CloseWaitDialog();
    ui.RemoveWinnerDialog();
    ui.LeaveGame();
    Queues().Post(EVKIND::BACK_TO_TITLE, 0, 0, 0);
}

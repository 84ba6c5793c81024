#pragma once
// The records screen of the title scene: the player's name plate with the
// chosen title and the rank's emblem, the average placing of each kind of
// game with its bar, the play style, the three most used cards, the
// favourite princess, the title chooser (the words of the titles won in the
// campaign) and the last games, each of which opens its battle log.
//
// Everything shown comes from the progress store (app/ProgressRecorder.h)
// through the save data's progress values; the figures are computed when the
// screen is shown.
#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "display/Dialog.h"
#include "display/DisplayObject.h"
#include "record/ProgressStore.h"

class CGradString;
class scTitle;

// The two words of the title a campaign scenario gives.
struct CampaignTitle {
    std::string First, Second;   // UTF-8
};
// One entry of a title list: Id = master index + 1 (0 is the default word).
struct TitleWord {
    int Id = 0;
    std::string Text;
};
// The campaign master's title words, in master order; empty without a master.
std::vector<CampaignTitle> LoadCampaignTitles();
// The words of the won titles, in master order.
void BuildTitleLists(const std::vector<CampaignTitle>& master, const std::bitset<256>& won,
                     std::vector<TitleWord>* prefixes, std::vector<TitleWord>* suffixes);
// The title shown: the chosen words, "無名の" and "従者" for 0 or a word not won.
std::string TitleText(const std::vector<CampaignTitle>& master, const std::bitset<256>& won, int prefix, int suffix);
// "CPU対戦", "LAN対戦", "フリー対戦", "ランク対戦".
const char* GameModeName(int mode);

class ORecord : public CDisplayObject {
public:
    static constexpr int kRecentGames = 20;

    explicit ORecord(scTitle* owner);
    ~ORecord() override;
    int Move() override;
    int Draw() override;
    int Show() override;
    int Hide() override;

    // Escape on the screen: closes the battle log, the game list or the title
    // chooser when one is open (true), else nothing (false).
    bool CloseOverlays();

    // --- the figures, computed when the screen is first moved after being shown ---
    double Averages[GAMEMODE::COUNT] = {};
    int Style = 2;
    int FavouritePrincess = 0;          // card id, 0 none
    int TopCards[3] = {};               // card ids, 0 none
    int TopCount = 0;
    std::vector<TitleWord> Prefixes, Suffixes;
    std::vector<GameRow> Recent;

    // --- title chooser ---
    bool ChooserOpen = false;
    int ChooserFrame = 0;               // 0..20
    int Highlight[2] = {};              // highlighted row of the prefixes, the suffixes
    double Scroll[2] = {68, 68};
    // --- the list of the last games ---
    bool ListOpen = false;
    int ListHighlight = -1;

private:
    void Compute();
    void RebuildTexts();
    void MoveChooser();
    void MoveList();
    void OpenBattleLog(const GameRow& game);
    void LoadLogPictures();
    void ReleaseLogPictures();
    // The fade-in of part k (0..1) and its slide.
    double PartIn(int k, int delay = 5) const;

    scTitle* owner_;
    bool computed_ = false;
    bool inMessage_ = false;            // a blocking message runs frames of its own
    int emblem_ = 0;                    // the emblem picture, loaded here
    int emblemNumber_ = -1;
    std::vector<CampaignTitle> master_;
    std::unique_ptr<CGradString> nameText_, titleText_;
    UtilObjectButton back_, listButton_;
    int logPictures_[2] = {};           // the battle log's backdrop pictures loaded here
    bool logViewAdded_ = false;         // the battle log view on the overlay is ours
};

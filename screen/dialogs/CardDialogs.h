#pragma once
// The card-effect windows: framed dialogs whose Data is the highlighted
// choice (command 2). They only draw the choices; the runners in
// DialogKit.h and the screen's rules interface make the choice and return it.
#include <string>
#include <vector>

#include "display/Dialog.h"

// A framed card-effect window (style 0) with a size factor.
class DCardWindow : public CDialogWindow {
public:
    DCardWindow(const std::string& title, const std::string& text, double sizeFactor = 1.0);
    int Highlight() const { return DataValue(); }
};

// One option of a panel dialog: a label and/or a card picture at a place.
struct DialogOption {
    std::string Label;
    int Image = -1;          // card image index, -1 none
    int X = 0, Y = 0;
    bool Enabled = true;
    int Width = 190;         // the label plate's width
};

// Options side by side; the highlighted one is lit, a disabled one dimmed.
class DPanelChoice : public DCardWindow {
public:
    DPanelChoice(const std::string& title, const std::string& text, std::vector<DialogOption> options,
                 double sizeFactor = 1.0);
    int DrawBack() override;
    // The option whose picture or label plate holds (x, y), or -1: a label
    // answers the mouse like the picture above it.
    int OptionAt(int x, int y) const;
    std::vector<DialogOption> Options;
};

// The two-way dialogs of the effects.
class DSelectPurge : public DCardWindow {      // 0 normal effect, 1 purge
public:
    DSelectPurge(const std::string& cardName, int image);
    int MoveDialog() override;
    int DrawBack() override;
    int Image;
    double MarkerX = 427;    // eases toward the chosen side by a fifth per frame
};
class DTradingShip : public DPanelChoice { public: DTradingShip(); };
class DTreasure : public DPanelChoice { public: explicit DTreasure(int image); };
class DCityDevelop : public DPanelChoice { public: DCityDevelop(bool villageOffered, bool cityOffered); };
class DFairy : public DPanelChoice { public: explicit DFairy(bool increaseOffered); };
class DPigeon : public DPanelChoice { public: explicit DPigeon(bool pickOffered); };
class DTally : public DPanelChoice { public: DTally(); };
class DBroker : public DPanelChoice { public: DBroker(); };
class DScout : public DPanelChoice { public: DScout(const std::string& playerName, bool own, int image); };
class DMagika : public DPanelChoice { public: DMagika(int topImage, int secondImage); };
class DLeague : public DPanelChoice { public: DLeague(); };
// The five sub-types of the league, in dialog order.
extern const char* const kLeagueLabels[5];
// The league option under the mouse x (80 pixels per option, the row centred
// on the dialog from x 312), or -1.
constexpr int kLeagueLeft = 312;
int LeagueOptionAt(int mx);

// The guardsman: n revealed cards, the first centred at 512 - (n - 1) x 40, 80 apart.
class DGuardsman : public DCardWindow {
public:
    DGuardsman(const std::string& playerName, std::vector<int> images);
    int DrawBack() override;
    std::vector<int> Images;
    static int CardX(int i, int n) { return 512 - (n - 1) * 40 + 80 * i; }
};

// The counter dialog: the six counter kinds of the player with their numbers.
class DFairy2 : public DCardWindow {
public:
    DFairy2(const std::string& text, const int counts[6]);
    int DrawBack() override;
    int Counts[6];
};

// The duchess: the three succession kinds with the player's count of each.
class DDuchess : public DCardWindow {
public:
    DDuchess(const std::string& playerName, const int counts[3]);
    int DrawBack() override;
    int Counts[3];
    static int KindAt(int mx) { return mx < 463 ? 0 : mx < 562 ? 1 : 2; }
};

// The lead maid (size factor 1.7): options 1..5 (Data = option - 1), option i
// drawn as i stacked royal maids; brightness eases toward 195 (highlighted)
// or 120 by 15 a step.
class DLeadMaid : public DCardWindow {
public:
    DLeadMaid();
    int MoveDialog() override;
    int DrawBack() override;
    int Bright[5] = {120, 120, 120, 120, 120};
    static int OptionX(int i) { return 352 + 80 * (i - 1); }   // i = 1..5
};

// The hand-elimination variant: four options, option i drawn as i coins and
// the number 5 - i.
class DElimination : public DCardWindow {
public:
    DElimination();
    int DrawBack() override;
    static int OptionX(int i) { return 392 + 80 * i; }
};

// The ram: one column per opponent with its current kept card.
class DRam : public DCardWindow {
public:
    struct Column {
        std::string Name;          // "" for no player
        std::vector<int> Images;   // the kept cards of the column
        int Current = 0;
    };
    explicit DRam(std::vector<Column> columns);
    int DrawBack() override;
    std::vector<Column> Columns;
    int Focus = 0;
    static int ColumnX(int i) { return 392 + 120 * i; }
};

// The archer's reveal: for each of the three opponent positions the name, the
// revealed card (0 none) and a mark when it was discarded.
class DArcher : public DCardWindow {
public:
    DArcher(const std::string names[3], const int entries[3]);
    int DrawBack() override;
    std::string Names[3];
    int Entries[3];
};

// The card row of the reveal dialog (command 0 adds a picture). Pointing at a
// card shows it in the table's detail view.
class DRevealCard : public DCardWindow {
public:
    DRevealCard(const std::string& title, const std::string& text);
    int Message(int command, int value1, int value2) override;
    int MoveDialog() override;
    int DrawBack() override;
    std::vector<int> Cards;
    // The x of card i of n in the row (centred on 512, 48 apart).
    static int CardX(int i, int n) { return 512 - (n - 1) * 24 + 48 * i; }
    // The card index under the mouse, or -1.
    int CardAt(int mx, int my) const;
};

#pragma once
// The display objects of the campaign scene: the top screen, the opening
// card, the background, the location plate, the six character slots, the
// message board with the talk text, and the black curtain of the story.
#include <memory>
#include <string>
#include <vector>

#include "display/DisplayObject.h"

class CGradString;
class CScenarioPlayer;
struct ScenarioRecord;

// Depths in the campaign's scene root, and the two display groups.
namespace CAMPAIGN {
enum : int {
    DEPTH_DUMMY = 0, DEPTH_TOP = 1, DEPTH_DRAWCARD = 2, DEPTH_BACK = 80, DEPTH_LOCATION = 90,
    DEPTH_BOARD = 300, DEPTH_TALK = 310, DEPTH_CURTAIN = 400,
};
enum : int { TAG_TOP = 1, TAG_STORY = 2 };
// The character objects of script slots 1..6.
constexpr int kSlotDepth[6] = {100, 200, 101, 102, 202, 201};
// The top screen's start area and its back button.
constexpr int kStartLeft = 430, kStartTop = 235, kStartRight = 598, kStartBottom = 407;
constexpr int kBackLeft = 80, kBackTop = 511, kBackRight = 150, kBackBottom = 581;
}  // namespace CAMPAIGN

// Whether the mouse is inside the rectangle (edges included).
bool MouseInside(int left, int top, int right, int bottom);

// The top screen: the seven princesses with their support, the campaign
// total running down to the saved value, the scenarios and which are
// finished, the start area and the back button.
class OCampaignTop : public CDisplayObject {
public:
    OCampaignTop();
    ~OCampaignTop() override;
    int Move() override;
    int Draw() override;
    int Show() override;
    // The scenario list shown on the right (titles and finished marks).
    void SetScenarios(std::vector<std::string> titles);
    // Whether the start area takes a click (false while a start is pending).
    bool StartArmed = true;

private:
    int shownTotal_ = -1;
    std::vector<std::string> titles_;
};

// The opening of the chosen scenario: a curtain opens, a dark band widens
// and the scenario's card falls into the centre.
class OCampaignDrawCard : public CDisplayObject {
public:
    OCampaignDrawCard() : CDisplayObject(0, 0, 1.0, 0, 0, 0, 0, 0, CAMPAIGN::TAG_TOP) {}
    int Move() override;
    int Draw() override;
    // Starts the animation with card picture `image` (loaded on first use).
    void Set(int image);
    void Stop() {
        image_ = -1;
        counter_ = 0;
    }
    int Counter() const { return counter_; }

private:
    int image_ = -1;
    int counter_ = 0;          // 0 idle, else 1..125
};

// The background: the previous picture, the current one fading in over it,
// and an overlay of one colour.
class OBackGraph : public CDisplayObject {
public:
    OBackGraph() : CDisplayObject(0, 0, 1.0, 0, 0, 0, 0, 0, CAMPAIGN::TAG_STORY) {}
    int Move() override;
    int Draw() override;
    // 1 (picture, fade length; 0 means 30) cross-fade; 2 (colour, opacity)
    // the overlay; 3 clears both pictures.
    int Message(int command, int a, int b) override;

    int Previous = -1, Current = -1;   // background numbers
    int FadeCounter = 0, FadeLength = 30;
    int OverlayColour = 0, OverlayOpacity = 0;
};

// The location plate: two plates slide in, the location picture, and the
// caption that CHANGE_CARD posts.
class OLocation : public CDisplayObject {
public:
    OLocation();
    ~OLocation() override;
    int Move() override;
    int Draw() override;
    void Set(int picture);
    void SetCaption(const std::string& text);
    const std::string& Caption() const { return caption_; }

private:
    int picture_ = -1;
    int slide_ = 0;
    std::string caption_;
    std::unique_ptr<CGradString> captionText_;
};

// One character slot; the right side draws mirrored.
class OCCharacter : public CDisplayObject {
public:
    OCCharacter(int x, bool right);
    int Move() override;
    int Draw() override;
    // 0 set (character, expression): 1 when the slot changed; 1 remove
    // (immediate); 2 highlight (on).
    int Message(int command, int a, int b) override;

    int Picture = -1;
    int Expression = -1;
    bool Highlighted = false;
    int FadeCounter = 0;
    bool FadingOut = false;
};

// The message board, the speaker's name and the talk text revealed a few
// characters a frame.
class OMessageBoard : public CDisplayObject {
public:
    explicit OMessageBoard(const CScenarioPlayer* player);
    ~OMessageBoard() override;
    int Move() override;
    int Draw() override;
    void SetShown(bool shown) { shown_ = shown; }
    void SetTalk(const std::string& text, const std::string& speaker);

private:
    const CScenarioPlayer* player_;
    bool shown_ = false;
    int counter_ = 0;          // 0..30
    std::vector<std::string> lines_;
    std::vector<std::pair<int, int>> metrics_;   // CP932 bytes and width of each line
    std::string speaker_;
};

// The story's black curtain (BLACKOUT): fades to black and back, to black,
// or back from black.
class OCurtain : public CDisplayObject {
public:
    OCurtain() : CDisplayObject(0, 0, 1.0, 0, 0, 0, 0, 0, CAMPAIGN::TAG_STORY) {}
    int Move() override;
    int Draw() override;
    void Start(int mode);
    int Opacity = 0;

private:
    int target_ = 0;
    bool thenClear_ = false;
};

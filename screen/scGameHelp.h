#pragma once
// The corner plate and the in-game tutorial of the game screen.
#include <memory>
#include <vector>

#include "display/Dialog.h"
#include "display/DisplayObject.h"

class CGradText;
struct TutorialPage;

// The plate in the top right corner, with the hint to the help button that
// fades out after the first seconds of a game.
class OChatWindow : public CDisplayObject {
public:
    OChatWindow() = default;
    int Move() override;
    int Draw() override;
};

// The tutorial: a guide who explains the screen page by page in a speech
// balloon, over a dark sheet. It opens on main-queue command 108 (the help
// button), turns pages on 110 (next) and 111 (back), and while it is shown
// the game below gets no input. A page with the wait flag asks the player to
// try something in the game: Next closes the tutorial there, and the next
// 108 reopens it on the following page.
class OTutorial : public CDisplayObject {
public:
    OTutorial();
    int Move() override;
    int Draw() override;

    // The pages (the world's table, loaded at game start).
    const std::vector<TutorialPage>& Pages() const;
    // The page shown, or null when the table is empty.
    const TutorialPage* CurrentPage() const;

    int Visible = 0;
    int CurrentHelp = 0;
    int Tick = 0;                        // frames since the object was built (the arrow's bob)
    UtilObjectButton BackButton;
    UtilObjectButton NextButton;
    // The page texts built so far, one per page reached.
    std::vector<std::shared_ptr<CGradText>> GradTexts;

    static constexpr int kButtonY = 545;
    static constexpr int kBackButtonX = 54;
    static constexpr int kNextButtonX = 970;

private:
    void BuildTextsUpTo(int page);
    void Close();
    // Posts a page command unless one is already waiting, with the page sound.
    static void PostPage(int kind);
};

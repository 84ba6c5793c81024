// The play area and the action log's drawing.
#include "screen/scGameObj.h"
#include "screen/CardPlaces.h"

#include <algorithm>
#include <cmath>

#include "app/Image2.h"
#include "app/InputState.h"
#include "display/GradText.h"
#include "display/Particles.h"
#include "record/ActionLog.h"
#include "rules/Battle.h"
#include "rules/GamePlayer.h"
#include "rules/World.h"
#include "screen/scGameCard.h"

using namespace table;

// ===========================================================================
// CActionLogDrawer

int CActionLogDrawer::DrawMessage(int opacity) {
    // The front line is rendered once into line_ and kept while the same message stays at the
    // front. It is rebuilt when the front message's Serial changes or when line_ is empty.
    const CActionLog& log = ActionLog();
    const ActionLogMessage* front = log.FrontMessage();
    // Dropping line_ here means the next message that reaches the front is always rebuilt, even if
    // its serial equals the stored one.
    if (!front) {
        line_.reset();
        return 0;
    }
    if (!line_ || serial_ != front->Serial) {
        line_ = std::make_shared<CGradString>(1, front->Text, Images().FontMessage, 380, 430);
        serial_ = front->Serial;
    }
    // The caller's opacity is clamped to 0..255 and then scales the log's own alpha with integer
    // division. For example, message alpha 200 at opacity 128 gives 200 * 128 / 255 = 100.
    const int a = log.MessageAlpha() * std::clamp(opacity, 0, 255) / 255;
    if (a <= 0) return 0;
    DrawAt(Images().Battle[112], 380, 430, 1.0, 0.0, a);
    line_->DrawGradient(grad::kWhite, plat::GetColor(200, 200, 214), plat::GetColor(24, 24, 40), grad::kNone, a);
    return 0;
}

int CActionLogDrawer::DrawRow(int opacity) const {
    const CActionLog& log = ActionLog();
    if (log.Row.empty()) return 0;
    // This is the same scaling as the message strip, applied to the row's alpha.
    const int a = log.RowDrawAlpha() * std::clamp(opacity, 0, 255) / 255;
    if (a <= 0) return 0;
    const CImage& im = Images();
    const double offset = log.RowOffset;
    // The frame spans between the two end caps. right exceeds left only when RowOffset is below
    // -27. At offset -100, left is 439 and right is 585.
    const int left = static_cast<int>(512 + 27 + offset);
    const int right = static_cast<int>(512 - offset - 27);
    plat::SetDrawBlendMode(plat::kBlendAlpha, a);
    if (right > left) plat::DrawExtendGraph(left, 404, right, 456, im.Battle[113], true);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    // Each row card is placed at the log's row centre plus its own offset, 8 px above the strip's
    // centre line.
    for (const ActionLogCard& c : log.Row)
        DrawAt(CardPicture(2, c.Image), CActionLog::kRowCentreX + c.X, 430 - 8 + c.Y, 1.0, 0.0, a);
    // The caps sit at 512 + offset + 3 and 512 - offset + 4, so a negative offset puts the first
    // cap left of centre.
    DrawAt(im.Battle[114], 512 + offset + 3, 430, 1.0, 0.0, a);
    DrawAt(im.Battle[115], 512 - offset + 4, 430, 1.0, 0.0, a);
    return 0;
}

bool CActionLogDrawer::TakeHint(std::string* text) { return ActionLog().TakeHint(text); }

// ===========================================================================
// OActionWindow

OActionWindow::OActionWindow(std::shared_ptr<CTableMotion> motion)
    : CDisplayObject(0, 0, 1.0, 0.0, 0, 0, 0, 0, 3), motion_(std::move(motion)) {}

// The x is 807 times the eased value of Frame / 20, less 300.
double OActionWindow::WindowX() const { return E5(Frame / 20.0) * 807 - 300; }

// Any non-zero command hides the window. Both values are ignored.
int OActionWindow::Message(int command, int, int) {
    HiddenFlag = command != 0;
    return 0;
}

int OActionWindow::Move() {
    ++Frame;
    // Opacity steps 13 per frame toward 0 or 255, so a full fade takes 20 frames (13 * 20 = 260).
    Opacity = HiddenFlag ? std::max(Opacity - 13, 0) : std::min(Opacity + 13, 255);
    UpdateParticles(ParticleListAt(1));
    const CInputState& in = Input();
    int cx = 0, cy = 0;
    // A card in the action log's row takes precedence over the play row. CardAt also reports that
    // card's centre through cx and cy.
    const int image = ActionLog().CardAt(in.MouseX, in.MouseY, &cx, &cy);
    if (image != 0) {
        SetDetail(1, image, cx, cy);
    } else if (const CBattle* b = table::Battle(); b && b->CurrentPlayer && Opacity > 0) {
        // The cards of the play row, the last laid on top.
        const Pile& used = b->CurrentPlayer->Used;
        // The pile is walked from its last card, so the card laid on top wins where cards overlap.
        // The first card within 22 by 29 px ends the search. A faded-out window sets no detail.
        for (auto it = used.rbegin(); it != used.rend(); ++it) {
            const CardPlace& at = PlaceOf(**it);
            if (std::fabs(in.MouseX - at.X) <= 22 && std::fabs(in.MouseY - at.Y) <= 29) {
                SetDetail(1, (*it)->Image(), static_cast<int>(at.X), static_cast<int>(at.Y));
                break;
            }
        }
    }
    return 0;
}

void OActionWindow::DrawPlayRow(double wx) const {
    const CBattle* b = table::Battle();
    // Nothing is drawn without a battle, a current player and the motion object.
    if (!b || !b->CurrentPlayer || !motion_) return;
    const CImage& im = Images();
    const RowLayout& r = motion_->RowOf(b->CurrentPlayer->PlayerNumber);
    // The row is drawn only while every card of it is still in the pile (a
    // layout older than the pile is never read).
    const Pile& used = b->CurrentPlayer->Used;
    // Membership is tested by pointer identity with a linear search.
    auto inPile = [&used](const CCard* c) {
        for (const auto& u : used)
            if (u.get() == c) return true;
        return false;
    };
    std::size_t count = 0;
    // A row entry counts as one card, or two when another card is attached to it. A row card or
    // attached card missing from the pile stops the whole draw.
    for (std::size_t i = 0; i < r.Row.size(); ++i) {
        if (!inPile(r.Row[i]) || (r.Attached[i] && !inPile(r.Attached[i]))) return;
        count += r.Attached[i] ? 2 : 1;
    }
    // The counted cards must match the pile size exactly. A pile holding a card the layout does
    // not know yet draws no row.
    if (count != used.size()) return;
    const int a = Opacity;
    // Target frames and connectors are drawn only from index Squeeze - 1 on. With Squeeze 0 or 1,
    // every card gets them. With 3, they start at index 2.
    const int g = r.Squeeze;
    const int n = static_cast<int>(r.Row.size());
    for (int i = 0; i < n; ++i) {
        const CCard& c = *r.Row[i];
        const CardPlace& at = PlaceOf(c);
        const bool last = i == n - 1;
        if (i >= g - 1) DrawAt(im.Battle[18], at.TargetX, at.TargetY, 1.0, 0.0, a);
        DrawAt(CardPicture(2, c.Image()), at.X, at.Y, 1.0, 0.0, a);
        // A card without data counts as having no links. Two or more links put the attached card
        // 75 px below, or an empty frame there when none is attached.
        const int links = c.Data ? c.Data->Link : 0;
        if (links >= 2) {
            DrawAt(im.Battle[49], at.TargetX, at.TargetY + 37, 0.7, 0.0, a);
            if (const CCard* below = r.Attached[i]) {
                DrawAt(CardPicture(2, below->Image()), PlaceOf(*below).X, PlaceOf(*below).Y, 1.0, 0.0, a);
            } else {
                // On the last card, the empty frame fades in with its Delay. At opacity 255 the
                // fade is min(Delay * 13, 255), so it is full from Delay 20.
                const int fade = last ? std::min(at.Delay * a * 13 / 255, a) : a;
                DrawAt(im.Battle[18], at.TargetX, at.TargetY + 75, 1.0, 0.0, fade);
            }
        }
        if (!last && i >= g - 1) DrawAt(im.Battle[17], at.TargetX + 31, at.TargetY + 1, 1.0, 0.0, a);
        // The last card with a link gets a connector and an empty slot to its right, both fading
        // in with the same Delay rule.
        if (last && links >= 1) {
            const int fade = std::min(at.Delay * a * 13 / 255, a);
            DrawAt(im.Battle[17], at.TargetX + 31, at.TargetY + 1, 1.0, 0.0, fade);
            DrawAt(im.Battle[18], at.TargetX + 66, at.TargetY, 1.0, 0.0, fade);
        }
    }
    (void)wx;
}

int OActionWindow::Draw() {
    const CImage& im = Images();
    const double x = WindowX();
    const int a = Opacity;
    if (a <= 0) return 0;
    DrawAt(im.Battle[16], x, 331, 1.0, 0.0, a);
    DrawParticles(ParticleListAt(1));
    // The play row is clipped to 288 px either side of the window's x, between y 213 and 441.
    plat::SetDrawArea(static_cast<int>(x - 288), 213, static_cast<int>(x + 288), 441);
    DrawPlayRow(x);
    plat::ResetDrawArea();
    Log.DrawRow(a);
    const CBattle* b = table::Battle();
    // With no battle, the main-phase image is used.
    const bool main = !b || b->Phase == PHASE::MAIN;
    DrawAt(im.Battle[main ? 15 : 37], x, 331, 1.0, 0.0, a);
    Log.DrawMessage(a);
    return 0;
}

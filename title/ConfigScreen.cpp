/*
 * Runs the title's configuration screen: rows built from a table, each tied to an int field of the
 * global config, drawn over the darkened menu with a fade and slide in and out. Show resets focus
 * and knob positions and builds the texts. Each Move first updates the back button, then lets
 * every row react to the mouse by its kind (check, slider or text field), then lets the keyboard
 * move focus in KeyOrder and change the focused row. Changes go straight into Cfg as they happen:
 * volumes apply at once, and a new window size is applied but kept only if confirmed in a modal
 * dialog. busy_ counts modal inputs in progress so nested frames skip row handling, and Hide
 * starts a fade-out after which Move deactivates the object.
 */
#include "title/ConfigScreen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "app/Config.h"
#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/SaveData.h"
#include "app/Sound2.h"
#include "display/GradText.h"
#include "display/StdBox.h"
#include "platform/Graphics.h"
#include "title/scTitle.h"
#include "util/Sjis.h"

namespace {

// The pictures of the configuration set beyond the row labels.
enum : int {
    // Indices into Images().ConfigControl; a zero handle there makes the drawing skip that
    // picture.
    IMG_BACK = 0, IMG_BACK_GLOW = 1, IMG_TICK = 3, IMG_TRACK = 4, IMG_KNOB = 5, IMG_KNOB_LIT = 6,
    IMG_CORNER = 7, IMG_PANEL_LEFT = 8, IMG_PANEL_RIGHT = 9, IMG_TITLE_LEFT = 10, IMG_TITLE_RIGHT = 11,
    IMG_HEADER = 12, IMG_HEADER_LABEL = 13, IMG_FOOTER = 14, IMG_FOOTER_LABEL = 15, IMG_FOCUS = 16,
};

// The two panels: left (33, 133)-(502, 521), right (522, 41)-(991, 555).
struct PanelRect {
    int Left, Top, Right, Bottom;
};
// Used by Draw for the panel pictures; the left panel's width also sizes the focus band of
// non-check rows.
constexpr PanelRect kLeftPanel{33, 133, 502, 521};
constexpr PanelRect kRightPanel{522, 41, 991, 555};

// The size of a check row's label picture (its click area).
constexpr int kCheckWidth = 420, kLabelHeight = 26;
// The name and port fields' click areas (exclusive bounds).
constexpr int kNameField[4] = {114, 165, 263, 189};
constexpr int kPortField[4] = {163, 204, 264, 230};
constexpr int kNameTextX = 119, kNameTextY = 168, kPortTextX = 177, kPortTextY = 208;
// The confirmation's window: a click inside keeps the new size.
constexpr int kConfirmRect[4] = {312, 237, 712, 363};
// The back button's hover area and centre.
constexpr int kBackRect[4] = {80, 510, 150, 582};
constexpr int kBackX = 115, kBackY = 546;

// Indexed by the stored setting value; each count must match that row's Choices in BuildRows (9
// for volumes and window size, 3 for the others).
const char* const kVolumeTexts[] = {"MUTE", "1", "2", "3", "4", "5", "6", "7", "MAX"};
const char* const kAreaTexts[] = {"全て", "リンク有", "領地のみ"};
const char* const kLevelTexts[] = {"よわい", "ふつう", "つよい"};
const char* const kSpeedTexts[] = {"おそい", "ふつう", "はやい"};
const char* const kWindowTexts[] = {"1024", "1126", "1280", "1440", "1600", "1920", "2048", "2560", "4096"};

// Strict on every side, so a point on the border of r does not count.
bool Inside(int x, int y, const int r[4]) { return x > r[0] && x < r[2] && y > r[1] && y < r[3]; }

// Clamps t to 0..1 and then eases it; for example t = 0.5 gives 1 - 0.5^4 = 0.9375, so most of the
// motion happens early.
double EaseOut4(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return 1.0 - std::pow(1.0 - t, 4);
}

// Up, Down, Left and Right with a repeat: the first frame, then every
// fourth frame once held for more than 20.
bool Repeats(int hold) { return hold == 1 || (hold > 20 && hold % 4 == 0); }

// Sets SuppressPrimary only while the primary button is still held, as it can be when a modal
// input has just closed on a click.
void SuppressHeldClick() {
    if (Input().PrimaryHold > 0) Input().SuppressPrimary = true;
}

// Pushes a changed volume setting to the config and then to the sound system, so the change is
// heard without leaving the screen.
void ApplyVolumesNow() {
    Cfg().ApplyVolumes();
    Sounds().ApplyVolumes();
}

// Skips a missing picture (handle 0) or a fully faded one, and caps alpha at 255.
void DrawAt(int image, int x, int y, int alpha, int mode = plat::kBlendAlpha) {
    if (image == 0 || alpha <= 0) return;
    plat::SetDrawBlendMode(mode, std::min(alpha, 255));
    plat::DrawGraph(x, y, image, true);
}

}  // namespace

// An empty entry becomes the default name; anything else is cut to CONFIG::kNameChars characters,
// counted by sjis::CutToChars.
std::string ConfigNameFromInput(const std::string& typed) {
    if (typed.empty()) return CONFIG::kDefaultName;
    return sjis::CutToChars(typed, CONFIG::kNameChars);
}

// Reads only leading digits and stops at the first other character, so "80x" gives 80. The running
// value is capped at kMaxPort + 1 so a long digit string cannot overflow, then clamped to
// kMaxPort. A result of 0 (empty input, input starting with a non-digit, or "0") becomes
// kDefaultPort.
int ConfigPortFromInput(const std::string& typed) {
    long long value = 0;
    for (char c : typed) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = std::min<long long>(value * 10 + (c - '0'), CONFIG::kMaxPort + 1LL);
    }
    value = std::clamp<long long>(value, 0, CONFIG::kMaxPort);
    return value == 0 ? CONFIG::kDefaultPort : static_cast<int>(value);
}

namespace ConfigSlider {

// Pixels between neighbouring choices: 9 choices give 8 equal steps, and integer division drops
// any remainder. With one choice or none the full length is used, which avoids dividing by zero.
int Step(int choices) { return choices > 1 ? CONFIG::kTrackLength / (choices - 1) : CONFIG::kTrackLength; }

// Turns a mouse x into a distance along the track, which starts kTrackOffset right of the label,
// clamped to 0..kTrackLength.
int OffsetAt(int mouseX, int labelX) {
    return std::clamp(mouseX - (labelX + CONFIG::kTrackOffset), 0, CONFIG::kTrackLength);
}

// Rounds to the nearest choice by adding half a step: with a step of 20, offsets 0 to 9 give 0 and
// 10 to 29 give 1. The clamp keeps the track's end, which the dropped remainder can push past the
// last choice, on that choice.
int ValueAt(int offset, int choices) {
    const int step = Step(choices);
    return std::clamp((offset + step / 2) / step, 0, std::max(choices - 1, 0));
}

// The inverse of ValueAt: the knob offset for a value, with out-of-range values pinned to the
// ends.
int OffsetOf(int value, int choices) { return std::clamp(value, 0, std::max(choices - 1, 0)) * Step(choices); }

// The knob is grabbed within kKnobReach pixels of its centre horizontally, and from 2 pixels above
// the label's top to 24 below it.
bool Grabs(int x, int y, int labelX, int labelY, int offset) {
    const int knobX = labelX + CONFIG::kTrackOffset + offset;
    return std::abs(x - knobX) <= CONFIG::kKnobReach && y >= labelY - 2 && y <= labelY + 24;
}

}  // namespace ConfigSlider

// ---------------------------------------------------------------------------

OConfig::OConfig(scTitle* owner) : CDisplayObject(0.0, 0.0, 1.0, 0.0, 0, 0, 0, 0, TITLE::TAG_CONFIG), owner_(owner) {
    // Pressing back posts kMsgLeave, the same message a cancel key posts from MoveKeys.
    back_.CommandKind = CONFIG::kMsgLeave;
    back_.PressShift = 1;
    back_.GlowMode = 1;
    back_.SoundPress = SE::CANCEL;
    BuildRows();
}

OConfig::~OConfig() = default;

// Keyboard order of row numbers: the window-size row (8) comes right after the volumes (2 and 3),
// matching its screen position at y 342 rather than its place in the table.
const std::vector<int>& OConfig::KeyOrder() {
    static const std::vector<int> order = {0, 1, 2, 3, 8, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16,
                                           17, 18, 19, 20, 21, 22};
    return order;
}

// Row i gets Number i, so rows_[n] is row n and focus_ indexes rows_ directly. RebuildTexts,
// MoveText, DrawRow and KeyOrder all rely on these numbers: 0 is the name, 1 the port, 2 and 3 the
// volumes, 4 the area, 5 the level, and CONFIG::kWindowRow the window size.
void OConfig::BuildRows() {
    CConfig& c = Cfg();
    struct Spec {
        int kind, x, y, label;
        int* setting;
        const char* const* texts;
        int choices;
    };
    // Each entry gives the kind, the label's position, the label picture's index in
    // Images().Config, the setting edited, the texts and the number of choices; row 0 has no
    // setting, and the text rows are edited only through EditName and EditPort.
    const Spec specs[CONFIG::kRowCount] = {
        {CONFIG::TEXT, 55, 166, 0, nullptr, nullptr, 0},
        {CONFIG::TEXT, 55, 206, 1, &c.UsingPortNumber, nullptr, 0},
        {CONFIG::VOLUME, 55, 247, 2, &c.PLAY_BGM, kVolumeTexts, 9},
        {CONFIG::VOLUME, 55, 287, 3, &c.PLAY_SE, kVolumeTexts, 9},
        {CONFIG::CHOICE, 55, 373, 5, &c.AreaSelectMode, kAreaTexts, 3},
        {CONFIG::CHOICE, 55, 404, 6, &c.COM_LEVEL, kLevelTexts, 3},
        {CONFIG::CHOICE, 55, 434, 7, &c.CPU_THINKSPEED, kSpeedTexts, 3},
        {CONFIG::CHOICE, 55, 465, 8, &c.LOG_SPEED, kSpeedTexts, 3},
        {CONFIG::CHOICE, 55, 342, 22, &c.WindowSize, kWindowTexts, 9},
        {CONFIG::CHECK, 543, 77, 9, &c.USE_UPNP, nullptr, 0},
        {CONFIG::CHECK, 543, 107, 10, &c.AUTO_UPDATE, nullptr, 0},
        {CONFIG::CHECK, 543, 157, 4, &c.InvertLeftRight, nullptr, 0},
        {CONFIG::CHECK, 543, 187, 11, &c.UseDoubleToSelect, nullptr, 0},
        {CONFIG::CHECK, 543, 217, 12, &c.UseDragToAction, nullptr, 0},
        {CONFIG::CHECK, 543, 247, 13, &c.ShowCautionWithNoLink, nullptr, 0},
        {CONFIG::CHECK, 543, 277, 14, &c.Show_MiniCardHint, nullptr, 0},
        {CONFIG::CHECK, 543, 307, 15, &c.CoinShowMode, nullptr, 0},
        {CONFIG::CHECK, 543, 337, 16, &c.ShowPlayerName, nullptr, 0},
        {CONFIG::CHECK, 543, 367, 17, &c.HAND_ELIMINATION, nullptr, 0},
        {CONFIG::CHECK, 543, 397, 18, &c.FORCE_HOST, nullptr, 0},
        {CONFIG::CHECK, 543, 427, 19, &c.SAVE_SS_AS_JPG, nullptr, 0},
        {CONFIG::CHECK, 543, 457, 20, &c.USE_PAD, nullptr, 0},
        {CONFIG::CHECK, 543, 487, 21, &c.BGM_LOOPPLAY, nullptr, 0},
    };
    rows_.clear();
    for (int i = 0; i < CONFIG::kRowCount; ++i) {
        const Spec& s = specs[i];
        Row r;
        r.Number = i;
        r.Kind = s.kind;
        r.X = s.x;
        r.Y = s.y;
        r.Label = s.label;
        r.Setting = s.setting;
        r.Choices = s.choices;
        // Only sliders have choices, so only they get a starting knob position.
        if (s.setting && s.choices > 0) r.KnobOffset = ConfigSlider::OffsetOf(*s.setting, s.choices);
        rows_.push_back(std::move(r));
    }
}

// Each slider gets one drawable text per choice, picked by row number rather than from the table,
// and the name and port fields get theirs from the current config; EditName and EditPort call this
// again after a change.
void OConfig::RebuildTexts() {
    const CImage& img = Images();
    const int font = img.TitleFont18;
    for (Row& r : rows_) {
        r.Texts.clear();
        if (r.Kind != CONFIG::CHOICE && r.Kind != CONFIG::VOLUME) continue;
        const char* const* texts = r.Number == 2 || r.Number == 3 ? kVolumeTexts
                                  : r.Number == 4                 ? kAreaTexts
                                  : r.Number == 5                 ? kLevelTexts
                                  : r.Number == CONFIG::kWindowRow ? kWindowTexts
                                                                   : kSpeedTexts;
        // The choice is named right-aligned just left of the track.
        for (int i = 0; i < r.Choices; ++i)
            r.Texts.push_back(std::make_shared<CGradString>(2, texts[i], font, r.X + CONFIG::kTrackOffset - 16, r.Y + 3));
    }
    name_ = std::make_shared<CGradString>(0, Cfg().ProfileName, img.TitleFont18, kNameTextX, kNameTextY);
    port_ = std::make_shared<CGradString>(0, std::to_string(Cfg().UsingPortNumber), img.TitleFont18, kPortTextX,
                                          kPortTextY);
}

// Runs each time the screen opens, so knobs follow settings changed elsewhere and keyboard focus
// starts on no row.
int OConfig::Show() {
    Frame = 0;
    closing_ = false;
    focus_ = -1;
    const CImage& img = Images();
    back_.ImageNormal = img.ConfigControl[IMG_BACK];
    back_.ImageHover = img.ConfigControl[IMG_BACK_GLOW];
    back_.ImagePressed = img.ConfigControl[IMG_BACK];
    for (Row& r : rows_) {
        r.Pressed = 0;
        if (r.Setting && r.Choices > 0) r.KnobOffset = ConfigSlider::OffsetOf(*r.Setting, r.Choices);
    }
    RebuildTexts();
    return 0;
}

// Frame 60 starts the fade-out; Move lowers it by 2 each frame, so the object stays active for 31
// more frames.
int OConfig::Hide() {
    Frame = 60;
    closing_ = true;
    for (Row& r : rows_) r.Pressed = 0;
    return 1;  // stays active while it fades out
}

// While closing only the countdown runs and input is ignored; once Frame goes negative the object
// deactivates and frees image set 3 if it is loaded.
int OConfig::Move() {
    if (closing_) {
        Frame -= 2;
        if (Frame < 0) {
            Active = false;
            closing_ = false;
            if (Images().Loaded[3]) Images().ReleaseImageSet(3);
        }
        return 0;
    }
    ++Frame;
    if (busy_ > 0) return 0;   // a text input or the confirmation runs its own frames

    CInputState& in = Input();
    // back_ sees the mouse only if nothing earlier consumed this frame's input.
    back_.Update(!in.Consumed && Inside(in.MouseX, in.MouseY, kBackRect));
    for (Row& r : rows_) {
        switch (r.Kind) {
        case CONFIG::CHECK: MoveCheck(r); break;
        case CONFIG::CHOICE:
        case CONFIG::VOLUME: MoveSlider(r); break;
        case CONFIG::TEXT: MoveText(r); break;
        default: break;
        }
        // A row may have opened a modal (busy_) or started the closing; the remaining rows and the
        // keys are then skipped this frame.
        if (busy_ > 0 || closing_) return 0;
    }
    MoveKeys();
    return 0;
}

// A press starts only on the first frame of a hold inside the label, so dragging onto a row does
// not press it; r.Pressed carries the press until the release toggles the setting.
void OConfig::MoveCheck(Row& r) {
    CInputState& in = Input();
    const bool inside = in.MouseX >= r.X && in.MouseX < r.X + kCheckWidth && in.MouseY >= r.Y &&
                        in.MouseY < r.Y + kLabelHeight;
    if (!r.Pressed) {
        if (in.PrimaryHold == 1 && !in.Consumed && inside) {
            r.Pressed = 1;
            focus_ = r.Number;
            in.Consumed = true;
            Sounds().Play(SE::BUTTONPUSH);
        }
        return;
    }
    // The release counts wherever the mouse is by then.
    if (in.PrimaryHold > 0) return;
    r.Pressed = 0;
    *r.Setting = *r.Setting ? 0 : 1;
    // Inverting left and right also has to reach the input state, which keeps its own flag.
    if (r.Setting == &Cfg().InvertLeftRight) Input().SetInvertLeftRight(Cfg().InvertLeftRight != 0);
}

// Does nothing when the value is unchanged, so moving within one choice plays no sound.
void OConfig::SetSliderValue(Row& r, int v, bool withSound) {
    if (*r.Setting == v) return;
    *r.Setting = v;
    if (r.Kind == CONFIG::VOLUME) ApplyVolumesNow();
    if (withSound) Sounds().Play(SE::SELECTA);
}

void OConfig::MoveSlider(Row& r) {
    CInputState& in = Input();
    if (!r.Pressed) {
        // Whatever else changed the setting (a hotkey) moves the knob too.
        r.KnobOffset = ConfigSlider::OffsetOf(*r.Setting, r.Choices);
        if (in.PrimaryHold == 1 && !in.Consumed && ConfigSlider::Grabs(in.MouseX, in.MouseY, r.X, r.Y, r.KnobOffset)) {
            r.Pressed = 1;
            focus_ = r.Number;
            dragStart_ = *r.Setting;
            in.Consumed = true;
            Sounds().Play(SE::BUTTONPUSH);
        }
        return;
    }
    // While held, the knob follows the mouse freely and the value is the nearest choice.
    r.KnobOffset = ConfigSlider::OffsetAt(in.MouseX, r.X);
    const int v = ConfigSlider::ValueAt(r.KnobOffset, r.Choices);
    // The window size is applied once the knob is let go.
    if (r.Number == CONFIG::kWindowRow) {
        if (*r.Setting != v) {
            *r.Setting = v;
            Sounds().Play(SE::SELECTA);
        }
    } else {
        SetSliderValue(r, v, true);
    }
    // On release the knob snaps to the chosen value, volumes are applied once more, and a changed
    // window size is confirmed against the value from the start of the drag.
    if (in.PrimaryHold > 0) return;
    r.Pressed = 0;
    r.KnobOffset = ConfigSlider::OffsetOf(v, r.Choices);
    if (r.Kind == CONFIG::VOLUME) ApplyVolumesNow();
    if (r.Number == CONFIG::kWindowRow && v != dragStart_) ConfirmWindowSize(dragStart_);
}

// Acts on a click rather than on the first frame of a hold; opening an editor runs a modal input
// before this returns.
void OConfig::MoveText(Row& r) {
    CInputState& in = Input();
    if (!in.PrimaryClick || in.Consumed) return;
    if (r.Number == 0 && Inside(in.MouseX, in.MouseY, kNameField)) {
        focus_ = 0;
        EditName();
    } else if (r.Number == 1 && Inside(in.MouseX, in.MouseY, kPortField)) {
        focus_ = 1;
        EditPort();
    }
}

// Keys act only if no mouse action consumed the input; VButtonHold indices 3, 0, 1 and 2 are read
// as up, down, left and right.
void OConfig::MoveKeys() {
    CInputState& in = Input();
    if (in.Consumed) return;
    const bool up = Repeats(in.VButtonHold[3]), down = Repeats(in.VButtonHold[0]);
    const bool left = Repeats(in.VButtonHold[1]), right = Repeats(in.VButtonHold[2]);
    const std::vector<int>& order = KeyOrder();
    if (up || down) {
        const auto at = std::find(order.begin(), order.end(), focus_);
        int index = at == order.end() ? -1 : static_cast<int>(at - order.begin());
        const int n = static_cast<int>(order.size());
        // With no focus, up starts at the last row in order and down at the first; otherwise the
        // index wraps, and adding n - 1 steps back one, so with 23 rows up from index 0 gives 22.
        if (index < 0) index = up ? n - 1 : 0;
        else index = (index + (up ? n - 1 : 1)) % n;
        focus_ = order[index];
        Sounds().Play(SE::SELECTA);
        in.Consumed = true;
        return;
    }
    if (in.CancelPressed()) {
        // Queues kMsgLeave only once, so a repeated cancel while one is waiting adds nothing.
        if (!Queues().Contains(CONFIG::kMsgLeave)) Queues().Post(CONFIG::kMsgLeave, -1, -1, -1, 30);
        in.Consumed = true;
        return;
    }
    // A focus_ of -1 means there is no row to change.
    if (focus_ < 0 || focus_ >= CONFIG::kRowCount) return;
    Row& r = rows_[focus_];
    // A decide that comes together with a primary click is not taken as the keyboard's decide.
    const bool decide = !in.PrimaryClick && in.DecidePressed();
    if (r.Kind == CONFIG::CHOICE || r.Kind == CONFIG::VOLUME) {
        if (!left && !right) return;
        // The stored value is clamped first so an out-of-range setting still moves by one within
        // 0..Choices-1; the input is consumed even when the value is already at an end.
        const int before = std::clamp(*r.Setting, 0, r.Choices - 1);
        const int v = std::clamp(before + (right ? 1 : -1), 0, r.Choices - 1);
        in.Consumed = true;
        if (v == before) return;
        // As with a drag, the new window size is applied and confirmed, and it goes back to before
        // unless kept.
        if (r.Number == CONFIG::kWindowRow) {
            *r.Setting = v;
            Sounds().Play(SE::SELECTA);
            r.KnobOffset = ConfigSlider::OffsetOf(v, r.Choices);
            ConfirmWindowSize(before);
        } else {
            SetSliderValue(r, v, true);
        }
        r.KnobOffset = ConfigSlider::OffsetOf(*r.Setting, r.Choices);
    } else if (r.Kind == CONFIG::CHECK && (decide || left || right)) {
        in.Consumed = true;
        Sounds().Play(SE::BUTTONPUSH);
        *r.Setting = *r.Setting ? 0 : 1;
        if (r.Setting == &Cfg().InvertLeftRight) Input().SetInvertLeftRight(Cfg().InvertLeftRight != 0);
    } else if (r.Kind == CONFIG::TEXT && decide) {
        in.Consumed = true;
        if (r.Number == 0) EditName();
        else EditPort();
    }
}

// Applies the new scale at once, then runs a modal loop until a click inside kConfirmRect or a
// decide keeps it; otherwise, after kConfirmFrames frames, WindowSize and the scale go back to
// previous. busy_ stays raised throughout, so Move does no row work during the modal's frames.
void OConfig::ConfirmWindowSize(int previous) {
    App().SetWindowScale(Cfg().WindowSize);
    ++busy_;
    auto dialog = std::make_shared<CDialogWindow>(
        "確認", "これで宜しければウィンドウを\nクリックして下さい。\n\n五秒後に元に戻します……", 0);
    const int depth = US::ShowCardDialog(dialog, true);
    int frames = 0;
    bool kept = false;
    US::detail::RunModal([&] {
        const CInputState& in = Input();
        if (in.PrimaryClick && Inside(in.MouseX, in.MouseY, kConfirmRect)) kept = true;
        else if (!in.PrimaryClick && in.DecidePressed()) kept = true;
        return kept || ++frames >= CONFIG::kConfirmFrames;
    });
    if (!kept) {
        Cfg().WindowSize = previous;
        App().SetWindowScale(previous);
    }
    // Only a positive depth from ShowCardDialog is hidden.
    if (depth > 0) US::HideCardDialog(depth);
    // The knob is reset from the final setting, which may be the restored one.
    for (Row& r : rows_)
        if (r.Number == CONFIG::kWindowRow) r.KnobOffset = ConfigSlider::OffsetOf(Cfg().WindowSize, r.Choices);
    --busy_;
    // Uses up this frame's input and holds back a still-pressed button, so the click that closed
    // the dialog does nothing else.
    Input().Consumed = true;
    SuppressHeldClick();
}

// Returns whether text was entered (InputText gave 0 or more), so a cancelled input leaves the
// settings alone; consuming the input before and after keeps the opening and closing presses away
// from the rows.
bool OConfig::AskText(const char* prompt, bool digitsOnly, std::string* typed) {
    ++busy_;
    Input().Consumed = true;
    const int n = US::InputText(prompt, typed, false, digitsOnly, 1.0);
    --busy_;
    Input().Consumed = true;
    SuppressHeldClick();
    return n >= 0;
}

// The name is written both to the config's ProfileName, cut by snprintf to fit its buffer, and to
// the save's account name through sjis::ToField.
void OConfig::EditName() {
    std::string typed;
    if (!AskText("プレイヤーネームを入力して下さい...\n(全角/半角合わせて7文字以内)\n\n", false, &typed)) return;
    const std::string name = ConfigNameFromInput(typed);
    std::snprintf(Cfg().ProfileName, sizeof Cfg().ProfileName, "%s", name.c_str());
    sjis::ToField(name, Save().Account.PlayerName, sizeof Save().Account.PlayerName);
    RebuildTexts();
}

void OConfig::EditPort() {
    // The router's port mapping follows the port when a game is hosted.
    std::string typed;
    if (!AskText("使用するポートを入力して下さい...\n", true, &typed)) return;
    // Input with no leading digits, or zero, gives the default port.
    Cfg().UsingPortNumber = ConfigPortFromInput(typed);
    RebuildTexts();
}

// ---------------------------------------------------------------------------
// Drawing

int OConfig::RowAlpha(int number) const {
    // Rows fade in one after another: row n starts at frame 20 + 2n and is opaque 15 frames later;
    // for example row 3 at frame 30 gets (30 - 26) * 255 / 15 = 68. While closing, Frame falls and
    // the rows fade out in reverse.
    const int start = 20 + 2 * number;
    return std::clamp((Frame - start) * 255 / 15, 0, 255);
}

// Everything is driven by Frame, which rises while open and falls while closing, so the same code
// plays the entrance forward and the exit backward; ease is the eased progress over the first 20
// frames.
int OConfig::Draw() {
    const CImage& img = Images();
    const int* c = img.ConfigControl;
    const double t = std::clamp(Frame / 20.0, 0.0, 1.0);
    const double ease = EaseOut3(t);
    const int screenAlpha = static_cast<int>(255 * ease);

    // The menu underneath sinks into the dark.
    plat::SetDrawBlendMode(plat::kBlendAlpha, static_cast<int>(205 * ease));
    plat::DrawBox(0, 0, 1024, 600, plat::GetColor(4, 6, 18), true);

    // The panels slide down into place and fade in, with their corner pieces.
    const int slide = static_cast<int>((1.0 - ease) * 24);
    for (const auto& [panel, image] : {std::pair{kLeftPanel, IMG_PANEL_LEFT}, std::pair{kRightPanel, IMG_PANEL_RIGHT}}) {
        if (c[image]) {
            plat::SetDrawBlendMode(plat::kBlendAlpha, screenAlpha);
            plat::DrawExtendGraph(panel.Left, panel.Top - slide, panel.Right, panel.Bottom - slide, c[image], true);
        }
        if (c[IMG_CORNER]) {
            plat::SetDrawBlendMode(plat::kBlendAlpha, screenAlpha);
            const int in = 14;
            const int xs[2] = {panel.Left + in, panel.Right - in}, ys[2] = {panel.Top + in - slide, panel.Bottom - in - slide};
            for (int k = 0; k < 4; ++k) {
                // k visits top-left, top-right, bottom-right and bottom-left in turn, rotating the
                // corner picture by k quarter turns.
                const int x = xs[k == 1 || k == 2], y = ys[k >= 2];
                plat::DrawRotaGraph(x, y, 1.0, k * M_PI / 2, c[IMG_CORNER], true);
            }
        }
    }

    // The two titles fly in from the left.
    const double fly = EaseOut4(Frame / 30.0);
    DrawAt(c[IMG_TITLE_LEFT], static_cast<int>(40 - (1.0 - fly) * 420), 95, screenAlpha);
    DrawAt(c[IMG_TITLE_RIGHT], static_cast<int>(750 - (1.0 - fly) * 420), 45, screenAlpha);

    // The keyboard's row.
    if (focus_ >= 0 && focus_ < CONFIG::kRowCount && !Input().MouseUsedLast && c[IMG_FOCUS]) {
        const Row& r = rows_[focus_];
        // Check rows get a band just wider than their label; other rows span the left panel less
        // 20 pixels.
        const int width = r.Kind == CONFIG::CHECK ? kCheckWidth + 8 : kLeftPanel.Right - kLeftPanel.Left - 20;
        plat::SetDrawBlendMode(plat::kBlendAdd, RowAlpha(r.Number) * 3 / 4);
        plat::DrawExtendGraph(r.X - 8, r.Y - 3, r.X - 8 + width, r.Y + kLabelHeight + 3, c[IMG_FOCUS], true);
    }
    for (const Row& r : rows_) DrawRow(r, RowAlpha(r.Number));

    back_.DrawButton(kBackX, kBackY, screenAlpha / 255.0, false);

    // Header and footer bands slide in from the edges.
    const int header = static_cast<int>(-40 + 40 * ease);
    const int footer = static_cast<int>(600 - 32 * ease);
    DrawAt(c[IMG_HEADER], 0, header, screenAlpha);
    DrawAt(c[IMG_HEADER_LABEL], 24, header + 5, screenAlpha);
    DrawAt(c[IMG_FOOTER], 0, footer, screenAlpha);
    DrawAt(c[IMG_FOOTER_LABEL], 200, footer + 7, screenAlpha);
    // Resets blending so later drawing does not inherit this screen's alpha.
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

// Draws the label, then by kind: for a check, a brighter additive copy while pressed and the tick
// when set; for a slider, the track, the knob (lit while dragged) and the current choice's text;
// for a text row, the field box and its text.
void OConfig::DrawRow(const Row& r, int alpha) const {
    if (alpha <= 0) return;
    const CImage& img = Images();
    const int* c = img.ConfigControl;
    DrawAt(img.Config[r.Label], r.X, r.Y, alpha);
    switch (r.Kind) {
    case CONFIG::CHECK:
        if (r.Pressed) DrawAt(img.Config[r.Label], r.X, r.Y, alpha / 3, plat::kBlendAdd);
        if (*r.Setting) {
            plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
            if (c[IMG_TICK]) plat::DrawRotaGraph(r.X + 13, r.Y + 13, 1.0, 0.0, c[IMG_TICK], true);
        }
        break;
    case CONFIG::CHOICE:
    case CONFIG::VOLUME: {
        const int trackX = r.X + CONFIG::kTrackOffset, midY = r.Y + 13;
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        if (c[IMG_TRACK]) plat::DrawRotaGraph(trackX + CONFIG::kTrackLength / 2, midY, 1.0, 0.0, c[IMG_TRACK], true);
        const int knob = r.Pressed ? c[IMG_KNOB_LIT] : c[IMG_KNOB];
        if (knob) plat::DrawRotaGraph(trackX + r.KnobOffset, midY, 1.0, 0.0, knob, true);
        // The clamp keeps an out-of-range setting from indexing past Texts, which stays empty
        // until RebuildTexts has run.
        const int value = std::clamp(*r.Setting, 0, r.Choices - 1);
        if (value < static_cast<int>(r.Texts.size()))
            r.Texts[value]->DrawGradient(grad::kTop, grad::kBottom, grad::kWhite, grad::kNone, alpha);
        break;
    }
    case CONFIG::TEXT: {
        const int* field = r.Number == 0 ? kNameField : kPortField;
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha * 150 / 255);
        plat::DrawBox(field[0], field[1], field[2], field[3], plat::GetColor(8, 12, 34), true);
        plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
        plat::DrawBox(field[0], field[1], field[2], field[3], plat::GetColor(200, 170, 90), false);
        const auto& text = r.Number == 0 ? name_ : port_;
        if (text) text->DrawGradient(grad::kWhite, plat::GetColor(214, 222, 255), plat::GetColor(16, 24, 48), grad::kNone, alpha);
        break;
    }
    default: break;
    }
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

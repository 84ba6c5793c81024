#pragma once
// The common dialogs: messages, questions, card dialogs, the card detail
// view, the connection indicator and the text, address and login inputs.
// Everything works on the overlay root, so dialogs survive scene changes and
// lie above the scene. Dialogs are referred to by the depth they were added at.
//
// Blocking functions run their own frames (the modal loop): each frame marks
// itself nested, pumps the window and clears, ends at once on a close-all
// request (main-queue kind 7 at the front, which is taken) or when the window
// has gone, runs the frame service, tests its own end condition, then hides
// the frame's input from everything else and lets the game update and draw
// underneath.
//
// Where nobody can answer (headless runs), blocking dialogs are answered by
// the auto-answer hook instead of being shown. Without a hook:
//   - windowed: every dialog is shown and waits for the player;
//   - headless: messages and waits return at once, yes/no answers yes, the
//     text, login and address inputs are cancelled (-1).
// Tests and scripted headless runs set their own hook; a hook that declines
// (returns false) lets the dialog run for real.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "display/Dialog.h"

namespace US {

// Depths and bands on the overlay root. A band's depth is the base plus
// (dialog counter + 1) mod 100; the scene manager's dialog counter grows by
// one for each such dialog.
constexpr int kInputDepth = 3000;          // the address input
constexpr int kInputBand = 3100;           // text and login inputs
constexpr int kMessageBand = 5000;         // titled blocking messages, lower card dialogs
constexpr int kCardDetailDepth = 6000;
constexpr int kCardHighlightDepth = 4500;
constexpr int kSimpleBand = 7000;          // the simple dialog, formatted blocking messages
constexpr int kCardUpperBand = 7100;       // upper card dialogs

// The next depth of a band (the counter is incremented). A depth still held
// by an older dialog is skipped.
int NextBandDepth(int base);

// ---- Answers without a player ----
enum class Ask { Message, TimedMessage, YesNo, WaitInput, Text, Login, Address };
struct Answer {
    int Value = 0;         // yes/no: 1 or 0; inputs: >= 0 accepted, -1 cancelled
    std::string Text;      // text input / mail address / "a.b.c.d" for the address
    std::string Text2;     // password / the port (decimal) for the address
};
// Returns true when it answered (the dialog is then not shown); prompt is the
// dialog's text.
using AutoAnswer = std::function<bool(Ask kind, const std::string& prompt, Answer* answer)>;
// Sets the hook; an empty function restores the default described above.
void SetAutoAnswer(AutoAnswer hook);
// The default: answers (as above) when the library runs headless.
bool DefaultAutoAnswer(Ask kind, const std::string& prompt, Answer* answer);

// ---- Where the screens and the network plug in ----
// Builds the card-reveal dialog (title, text); it takes command 0 (card, 0)
// for each picture. Unset: a plain framed window.
using RevealDialogFactory = std::function<std::shared_ptr<CDialogWindow>(const std::string& title,
                                                                        const std::string& text)>;
void SetRevealDialogFactory(RevealDialogFactory factory);
// Builds the card detail view and its highlight for a card. 0 on success.
using CardDetailFactory = std::function<int(int card, std::shared_ptr<CDisplayObject>* detail,
                                            std::shared_ptr<CDisplayObject>* highlight)>;
void SetCardDetailFactory(CardDetailFactory factory);
// True when the battle says WaitForInput must not wait.
using WaitSkipCheck = std::function<bool()>;
void SetWaitForInputSkip(WaitSkipCheck check);
// Opens the host connection of network play (address "a.b.c.d", port).
// 0 on success, -1 when it cannot be made.
using HostConnector = std::function<int(const std::string& address, int port)>;
void SetHostConnector(HostConnector connector);

// ---- The simple dialog (one at a time, not blocking) ----
// Replaces the current simple dialog with a plain band showing the text
// (formatted, at most 255 bytes). Returns its depth.
int ShowSimpleDialog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The same slot as the simple dialog, as a framed window with a title plate
// on an opaque page: a notice meant to be read rather than a prompt over the
// table. Closed with HideSimpleDialog.
int ShowNoticeDialog(const std::string& title, const std::string& text);
// Closes it with its animation. Without one: an internal error unless quiet.
int HideSimpleDialog(bool quiet = false);
// Removes it at once. Without one: an internal error.
int DeleteSimpleDialog();
// The simple dialog's depth, 0 when there is none.
int SimpleDialogDepth();

// ---- Blocking messages and questions ----
// A framed window with a title; waits for decide. 0.
int ShowMessage(const std::string& title, const std::string& text);
// A plain band with a formatted text (at most 255 bytes); waits for decide. 0.
int ShowMessageF(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// As ShowMessageF, but also ends by itself after `frames` frames. 0.
int ShowTimedMessage(int frames, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// The yes/no selector titled "確認". sizeFactor: the window's size factor;
// removeAtOnce: remove the window without the closing animation. 1 yes, 0 no
// (also when a close-all request ends it).
int AskYesNo(const std::string& question, double sizeFactor, bool removeAtOnce);
// The same question under a title of its own instead of "確認".
int AskYesNoTitled(const std::string& title, const std::string& question, double sizeFactor, bool removeAtOnce);
int AskYesNoF(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Without a dialog: waits for decide, at most 1200 frames, unless the battle
// says not to wait. 0.
int WaitForInput();

// ---- Card dialogs ----
// Adds the dialog in the upper band (7100) or the lower band (5000) and plays
// the window sound. Returns the depth (-1 for no dialog or no overlay).
int ShowCardDialog(std::shared_ptr<CDialogWindow> dialog, bool upper);
// Message(command, a, b) to the dialog at depth; -1 when it is gone.
int SendCardDialog(int depth, int command, int a, int b);
// Command 1 (close) to the dialog at depth if it is still there; depth 0 is
// an internal error.
int HideCardDialog(int depth);
// A card-reveal dialog titled "カード公開" with the text and the positive
// card numbers (at most 32). Returns its depth.
int ShowRevealedCards(const std::string& text, int count, const int* cards);
int ShowRevealedCards(const std::string& text, std::initializer_list<int> cards);
// Posts the local card notice: main-queue kind 74 with Value[0] = value, the
// positive card numbers (at most 31) in Value[1...], the text (CP932, at most
// 127 bytes), lifetime 30; sets the suppress-primary-click flag. 0.
int PostRevealCards(int value, const std::string& text, int count, const int* cards);
int PostRevealCards(int value, const std::string& text, std::initializer_list<int> cards);

// ---- Card detail view ----
// Replaces the detail view (6000) and its highlight (4500) with ones for the
// card and remembers their depths. -1 without a factory or overlay.
int ShowCardDetail(int card);
// Removes both (when present) and forgets them. 0.
int HideCardDetail();

// ---- Connection indicator ----
int ShowConnecting();
int HideConnecting();

// ---- Inputs (display/InputDialogs.cpp) ----
// Text of at most 64 Shift-JIS bytes. Returns the accepted text's length in
// Shift-JIS bytes (and the text in *out), or -1 when cancelled (the Cancel
// button, main-queue kind 104, or a close-all request).
int InputText(const std::string& prompt, std::string* out, bool singleByte, bool digitsOnly, double sizeFactor);
// The host address and port; on acceptance the host connection is opened.
// 0 when connected, -1 when cancelled or the connection failed (the player
// is told so).
int InputAddress();
// Mail address (at most 128 bytes) and password (at most 64). A mail
// address given in *mail is filled in. Returns the mail address's length, or
// -1 when cancelled.
int InputLogin(std::string* mail, std::string* password);

// ---- Helpers ----
// Splits "a.b.c.d" into four decimal integers. 0, or -1 (out zeroed) when the
// text is not four dot-separated numbers of 0..255.
int SplitAddress(const std::string& text, int out[4]);
// The first "a.b.c.d:port" in a text (the clipboard), else the first
// "a.b.c.d": fills the octets (and the port) and returns true. Numbers are
// taken as they stand (capped, not checked against 255); the text is read
// in one pass whatever it holds.
bool AddressInText(const std::string& text, int octets[4], int* port);

}  // namespace US

// The yes/no selector: a framed window whose Data is non-zero while the left
// choice (yes) is selected. ScaleX is its size factor.
class DSelecter : public CDialogWindow {
public:
    DSelecter(const std::string& question, double sizeFactor, const std::string& title = "確認");
    int DrawBack() override;
};

namespace US::detail {
// How a modal loop ended.
enum class ModalEnd { Done, Aborted, WindowGone };
// Runs the modal loop until `done` returns true (called after the frame
// service). consumeInput: hide the frame's input before the game updates
// (false for inputs whose window consumes the input itself). On a close-all
// request *abortValue receives the request's Value[0].
ModalEnd RunModal(const std::function<bool()>& done, bool consumeInput = true, int* abortValue = nullptr);
// The auto-answer in force (the hook, or the default).
bool AutoAnswered(Ask kind, const std::string& prompt, Answer* answer);
// Sends command 1 to the window at depth if it is still there, and consumes
// the input.
void CloseWindow(int depth);
}  // namespace US::detail

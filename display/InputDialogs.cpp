// The text, login and address inputs.
#include "display/InputDialogs.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/Config.h"
#include "app/ErrorReport.h"
#include "app/GameApp.h"
#include "app/Image2.h"
#include "app/InputState.h"
#include "app/MessageQueue.h"
#include "app/Sound2.h"
#include "display/StdBox.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/InputDevice.h"
#include "platform/System.h"
#include "platform/TextInput.h"
#include "util/Sjis.h"

namespace {

// The OK and Cancel buttons carry these commands. TakeButtonCommand looks for them on the main
// queue.
constexpr int kOkCommand = 103;
constexpr int kCancelCommand = 104;
// These byte limits serve both the platform key inputs and the cutting of auto answers, so both
// paths return text of the same maximum size.
constexpr int kTextBytes = 64;
constexpr int kMailBytes = 128;
constexpr int kPasswordBytes = 64;
constexpr plat::Color kWhite = plat::GetColor(255, 255, 255);
constexpr plat::Color kDarkEdge = plat::GetColor(30, 30, 30);

// This stays empty until SetHostConnector is called. Until then Connect fails with -1 and shows
// the warning.
US::HostConnector g_connector;

UtilObjectButton MakeButton(int first, int command) {
    const CImage& img = Images();
    // The three Dialog images from first onward are the button's looks: 10..12 for OK and 13..15
    // for Cancel.
    UtilObjectButton b(img.Dialog[first], img.Dialog[first + 1], img.Dialog[first + 2], command, -1);
    b.PressShift = 1;
    return b;
}

// The framed field: the live editor while the input edits, else the text.
void DrawField(int frameY, int clipTop, int textY, int handle, const std::string& shown, int alpha) {
    const CImage& img = Images();
    const int font = img.FontDialog;
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    if (img.Dialog[9]) plat::DrawRotaGraph(511, frameY, 1.0, 0.0, img.Dialog[9], true);
    // The clip keeps text wider than the field inside 356..666 instead of spilling over the frame.
    plat::SetDrawArea(356, clipTop, 666, clipTop + 30);
    // The live editor is drawn only while the handle is non-zero and CheckKeyInput returns 0.
    // Otherwise the given string is drawn.
    if (handle != 0 && plat::CheckKeyInput(handle) == 0) plat::DrawKeyInputString(372, textY, handle, font);
    else plat::DrawString(372, textY, shown, kWhite, font, kDarkEdge);
    plat::ResetDrawArea();
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
}

// A password is shown as stars, with a blinking caret while it is edited.
std::string Masked(bool editing, const std::string& text) {
    std::string shown(text.size(), '*');
    // The caret shows for 30 frames and hides for 30.
    if (editing && (g_FrameCounter / 30) % 2 == 0) shown += '|';
    return shown;
}

// Reads a run of digits as a non-negative int (large values are capped).
int ParseNumber(const std::string& digits) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // The cap applies as soon as the value passes 99999999. For example, "123456789" returns
        // 99999999 at its ninth digit, so long runs cannot overflow.
        if (value > 99999999) return 99999999;
    }
    return static_cast<int>(value);
}

// Fills the address (and the port) from the clipboard when it holds one.
void AddressFromClipboard(int octets[4], int* port) {
    const std::string clip = plat::GetClipboardText();
    if (!clip.empty()) US::AddressInText(clip, octets, port);
}

int Connect(const std::string& address, int port) {
    // Without a connector the result is -1. Any negative result shows the warning and returns -1.
    const int result = g_connector ? g_connector(address, port) : -1;
    if (result < 0) {
        WarnBox("接続に失敗しました。");
        return -1;
    }
    return 0;
}

// The buttons' commands, taken from the front of the main queue: 1 accept, -1 cancel, 0 none.
int TakeButtonCommand() {
    EvPack ev;
    // An OK event whose first value is 0 does not count as acceptance, and the cancel test then
    // follows in the same call.
    if (Queues().Take(kMainQueue, kOkCommand, &ev) && ev.Value[0] != 0) return 1;
    if (Queues().Take(kMainQueue, kCancelCommand, &ev)) return -1;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// DTextInput

DTextInput::DTextInput(const std::string& prompt, double sizeFactor, int handle)
    : CDialogWindow("テキスト入力", prompt, 0), Handle(handle),
      OkButton(MakeButton(10, kOkCommand)), CancelButton(MakeButton(13, kCancelCommand)) {
    ScaleX = sizeFactor;
}

int DTextInput::MoveDialog() {
    // The hit rectangles are 88 x 26 and centred on the draw positions (442, 369) and (582, 369).
    UpdateInRect(OkButton, 398, 356, 486, 382);
    UpdateInRect(CancelButton, 538, 356, 626, 382);
    Input().Consumed = true;
    return 0;
}

int DTextInput::DrawBack() {
    const int alpha = DrawAlpha();
    // While the handle lives, the editor's string is shown. Once InputText sets Handle to 0, the
    // closing dialog shows Final.
    DrawField(324, 310, 315, Handle, Handle != 0 ? plat::GetKeyInputString(Handle) : Final, alpha);
    OkButton.DrawButton(442, 369, alpha / 255.0, false);
    CancelButton.DrawButton(582, 369, alpha / 255.0, false);
    return 0;
}

// ---------------------------------------------------------------------------
// DLogin

DLogin::DLogin(int mailHandle, int passwordHandle)
    : CDialogWindow("ログイン", "メールアドレスとパスワードを入力してください...\n\n\n", 0), MailHandle(mailHandle),
      PasswordHandle(passwordHandle), OkButton(MakeButton(10, kOkCommand)),
      CancelButton(MakeButton(13, kCancelCommand)) {}

int DLogin::MoveDialog() {
    // These are the DTextInput rectangles moved 6 pixels down, matching the draw centres at y 375.
    UpdateInRect(OkButton, 398, 362, 486, 388);
    UpdateInRect(CancelButton, 538, 362, 626, 388);
    Input().Consumed = true;
    return 0;
}

int DLogin::DrawBack() {
    const int alpha = DrawAlpha();
    // The mail field's clip, 280..310, matches the rows that InputLogin's click test assigns to
    // field 0.
    DrawField(295, 280, 285, MailHandle, MailHandle != 0 ? plat::GetKeyInputString(MailHandle) : FinalMail, alpha);
    const std::string password = PasswordHandle != 0 ? plat::GetKeyInputString(PasswordHandle) : FinalPassword;
    // The password never goes through the live editor, which would show it.
    const bool editing = Field == 1 && PasswordHandle != 0 && plat::CheckKeyInput(PasswordHandle) == 0;
    // Handle 0 makes DrawField draw the masked string, never the editor.
    DrawField(335, 320, 325, 0, Masked(editing, password), alpha);
    OkButton.DrawButton(442, 375, alpha / 255.0, false);
    CancelButton.DrawButton(582, 375, alpha / 255.0, false);
    return 0;
}

// ---------------------------------------------------------------------------
// DSelectIP

DSelectIP::DSelectIP(const int octets[4], int port, int defaultPort)
    : CDialogWindow("接続先選択", "接続先のIPアドレスを入力して下さい...\n\n数字キー:入力 / CLICK:決定 / 右CLICK:キャンセル", 0),
      Port(port), DefaultPort(defaultPort) {
    for (int i = 0; i < 4; ++i) Octet[i] = octets[i];
    SetLineOffset(10);
}

int DSelectIP::Message(int command, int value1, int value2) {
    switch (command) {
    // Positions 0..11 are the twelve octet digits, three per octet, weighted 100, 10 and 1.
    // Position 12 starts the port afresh, and 13..16 append to it. For example, position 4 with
    // digit 7 adds 70 to Octet[1]. Digits are added, so an octet must start at 0; message 2
    // ensures this when typing begins at cursor 0.
    case 0: {
        const int position = value1, digit = value2;
        // An out-of-range position or digit is ignored, and the cursor stays put.
        if (position < 0 || position > 16 || digit < 0 || digit > 9) return 0;
        if (position < 12) {
            static constexpr int kWeight[3] = {100, 10, 1};
            Octet[position / 3] += digit * kWeight[position % 3];
        } else if (position == 12) {
            Port = digit;
        } else {
            Port = Port * 10 + digit;
        }
        // After position 16 the cursor becomes 17, so InputAddress's Cursor <= 16 test takes no
        // further digits.
        Cursor = position + 1;
        return 0;
    }
    // Message 2 resets everything to empty octets, the default port and the first digit.
    case 2:
        for (int& o : Octet) o = 0;
        Port = DefaultPort;
        Cursor = 0;
        return 0;
    // Message 4 fills in the loopback address and puts the cursor at 12, so the next digit starts
    // the port.
    case 4:
        Octet[0] = 127;
        Octet[1] = 0;
        Octet[2] = 0;
        Octet[3] = 1;
        Cursor = 12;
        return 0;
    // All other commands, including the 1 that InputAddress sends at the end, go to CDialogWindow.
    default: return CDialogWindow::Message(command, value1, value2);
    }
}

std::string DSelectIP::Address() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", Octet[0], Octet[1], Octet[2], Octet[3]);
    return buf;
}

int DSelectIP::DrawBack() {
    const int alpha = DrawAlpha();
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha * 90 / 255);
    const plat::Color red = plat::GetColor(255, 0, 0);
    if (Cursor < 12) {
        // For example, cursor 7 is the second digit of the third octet: x = 353 + 120 + 17 = 490,
        // so the red box spans 482..498.
        const int x = 353 + 60 * (Cursor / 3) + 17 * (Cursor % 3);
        plat::DrawBox(x - 8, 303, x + 8, 325, red, true);
    } else {
        plat::DrawBox(587, 303, 677, 325, red, true);
    }
    plat::SetDrawBlendMode(plat::kBlendAlpha, alpha);
    // Each octet is drawn as three digits 60 pixels apart, and the port as five digits. Negative
    // values are drawn as 0.
    for (int i = 0; i < 4; ++i) DrawDigits(337 + 60 * i, DIGITS::EMBOSS, std::max(0, Octet[i]), 3, 297, 0, false);
    DrawDigits(582, DIGITS::EMBOSS, std::max(0, Port), 5, 297, 0, false);
    plat::SetDrawBlendMode(plat::kBlendNone, 0);
    return 0;
}

// ---------------------------------------------------------------------------
// The blocking inputs

namespace US {

void SetHostConnector(HostConnector connector) { g_connector = std::move(connector); }

int InputText(const std::string& prompt, std::string* out, bool singleByte, bool digitsOnly, double sizeFactor) {
    Answer answer;
    // An auto answer with a negative Value cancels. Otherwise the text is cut to 64 bytes and its
    // byte length is returned, as on the interactive path.
    if (detail::AutoAnswered(Ask::Text, prompt, &answer)) {
        if (answer.Value < 0) return -1;
        const std::string text = sjis::CutToBytes(answer.Text, kTextBytes);
        if (out) *out = text;
        return static_cast<int>(sjis::ByteLength(text));
    }
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return -1;
    const int handle = plat::MakeKeyInput(kTextBytes, true, singleByte, digitsOnly);
    if (handle <= 0) return -1;
    plat::SetActiveKeyInput(handle);
    Sounds().Play(SE::WINDOW);
    auto dialog = std::make_shared<DTextInput>(prompt, sizeFactor, handle);
    // Band depths let several inputs stack on the overlay without replacing one another.
    const int depth = NextBandDepth(kInputBand);
    overlay->AddChild(dialog, depth);

    bool accepted = false;
    detail::RunModal(
        [&] {
            // A click makes this key input active again.
            if (Input().PrimaryClick) plat::SetActiveKeyInput(handle);
            const int command = TakeButtonCommand();
            if (command != 0) {
                accepted = command > 0;
                return true;
            }
            // Completing the editor with its own key counts as OK.
            if (plat::CheckKeyInput(handle) == 1) {
                accepted = true;
                return true;
            }
            return false;
        },
        false);

    // The text is read before the handle is deleted. The dialog gets Final and Handle 0, so its
    // closing draws never touch the deleted handle.
    const std::string text = plat::GetKeyInputString(handle);
    plat::SetActiveKeyInput(-1);
    plat::DeleteKeyInput(handle);
    dialog->Final = text;
    dialog->Handle = 0;
    detail::CloseWindow(depth);
    // On cancel, out is left untouched and -1 is returned.
    if (!accepted) return -1;
    if (out) *out = text;
    return static_cast<int>(sjis::ByteLength(text));
}

int InputLogin(std::string* mail, std::string* password) {
    Answer answer;
    if (detail::AutoAnswered(Ask::Login, "", &answer)) {
        if (answer.Value < 0) return -1;
        const std::string m = sjis::CutToBytes(answer.Text, kMailBytes);
        if (mail) *mail = m;
        if (password) *password = sjis::CutToBytes(answer.Text2, kPasswordBytes);
        // The mail's byte count is returned, as on the interactive path.
        return static_cast<int>(m.size());
    }
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return -1;
    const int handles[2] = {plat::MakeKeyInput(kMailBytes, true, true, false),
                            plat::MakeKeyInput(kPasswordBytes, true, true, false)};
    // If either handle fails, the one that was made is deleted and no dialog opens.
    if (handles[0] <= 0 || handles[1] <= 0) {
        for (int h : handles)
            if (h > 0) plat::DeleteKeyInput(h);
        return -1;
    }
    // A mail address already known (the account of the save file) is filled
    // in, and the password is typed first.
    int field = 0;
    if (mail && !mail->empty()) {
        plat::SetKeyInputString(handles[0], sjis::CutToBytes(*mail, kMailBytes));
        field = 1;
    }
    // Only the handle of the selected field receives keys.
    plat::SetActiveKeyInput(handles[field]);
    Sounds().Play(SE::WINDOW);
    auto dialog = std::make_shared<DLogin>(handles[0], handles[1]);
    dialog->Field = field;
    const int depth = NextBandDepth(kInputBand);
    overlay->AddChild(dialog, depth);

    bool accepted = false;
    detail::RunModal(
        [&] {
            const CInputState& in = Input();
            // Clicks within x 357..665 select the mail field for y 281..309 and the password field
            // for y 321..349. Other rows keep the field but reactivate it.
            if (in.PrimaryClick && in.MouseX >= 357 && in.MouseX <= 665) {
                if (in.MouseY > 280 && in.MouseY < 310) field = 0;
                else if (in.MouseY > 320 && in.MouseY < 350) field = 1;
                plat::SetActiveKeyInput(handles[field]);
            }
            if (in.Pressed(plat::key::Tab)) {
                field = 1 - field;
                plat::SetActiveKeyInput(handles[field]);
            }
            dialog->Field = field;
            const int command = TakeButtonCommand();
            if (command != 0) {
                accepted = command > 0;
                return true;
            }
            // Only the selected field's completion accepts. A completed field that is not selected
            // is ignored.
            if (plat::CheckKeyInput(handles[field]) == 1) {
                accepted = true;
                return true;
            }
            return false;
        },
        false);

    const std::string m = plat::GetKeyInputString(handles[0]);
    const std::string p = plat::GetKeyInputString(handles[1]);
    plat::SetActiveKeyInput(-1);
    for (int h : handles) plat::DeleteKeyInput(h);
    dialog->FinalMail = m;
    dialog->FinalPassword = p;
    dialog->MailHandle = 0;
    dialog->PasswordHandle = 0;
    detail::CloseWindow(depth);
    if (!accepted) return -1;
    if (mail) *mail = m;
    if (password) *password = p;
    return static_cast<int>(m.size());
}

int InputAddress() {
    Answer answer;
    if (detail::AutoAnswered(Ask::Address, "", &answer)) {
        if (answer.Value < 0) return -1;
        int port = Cfg().UsingPortNumber;
        // The port comes from the second text when one is given, else from the configured port.
        if (!answer.Text2.empty()) port = ParseNumber(answer.Text2);
        return Connect(answer.Text, port);
    }
    CDisplayObject* overlay = Scenes().Overlay.get();
    if (!overlay) return -1;
    const int defaultPort = Cfg().UsingPortNumber;
    int octets[4] = {0, 0, 0, 0};
    int port = defaultPort;
    // An address found on the clipboard overwrites the zeros, and possibly the default port.
    AddressFromClipboard(octets, &port);

    Sounds().Play(SE::WINDOW);
    auto dialog = std::make_shared<DSelectIP>(octets, port, defaultPort);
    // Unlike the text and login inputs, only one address dialog exists at a time: it replaces
    // whatever sits at kInputDepth.
    overlay->ReplaceChild(dialog, kInputDepth);

    bool accepted = false;
    int abortValue = 0;
    const detail::ModalEnd end = detail::RunModal(
        [&] {
            const CInputState& in = Input();
            const int digit = in.DigitPressed();
            if (digit >= 0) {
                // The first digit typed at cursor 0 clears the prefilled address before it is
                // written.
                if (dialog->Cursor == 0) dialog->Message(2, 0, 0);
                if (dialog->Cursor <= 16) dialog->Message(0, dialog->Cursor, digit);
            } else if (in.Pressed(plat::key::Back) || in.Pressed(plat::key::Delete)) {
                dialog->Message(2, 0, 0);
            } else if (in.Pressed(plat::key::Add)) {
                dialog->Message(4, 0, 0);
            }
            // Enter or a primary click accepts. Escape or a secondary click ends the loop without
            // accepting.
            if (in.Pressed(plat::key::Return) || in.Pressed(plat::key::NumpadEnter) || in.PrimaryClick) {
                accepted = true;
                return true;
            }
            return in.Pressed(plat::key::Escape) || in.SecondaryClick;
        },
        true, &abortValue);
    // A loop that ends by abort counts as accepted only when RunModal reports a non-zero
    // abortValue.
    if (end == detail::ModalEnd::Aborted) accepted = abortValue != 0;

    dialog->Message(1, 0, 0);
    // The input is marked consumed after the dialog is told to close, whether or not the address
    // was accepted.
    Input().Consumed = true;
    if (!accepted) return -1;
    // The address text is built from the four octets as they stand, with the port typed or
    // prefilled.
    return Connect(dialog->Address(), dialog->Port);
}

}  // namespace US

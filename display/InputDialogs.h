#pragma once
// The input dialogs behind US::InputText, US::InputLogin and US::InputAddress.
// The windows only draw and keep what they show; the blocking functions in
// InputDialogs.cpp run the loops.
#include <string>

#include "display/Dialog.h"

// Text input: the library's editor in a framed field with OK and Cancel.
class DTextInput : public CDialogWindow {
public:
    // handle: the library's text input shown in the field.
    DTextInput(const std::string& prompt, double sizeFactor, int handle);
    int MoveDialog() override;    // the buttons; consumes the frame's input
    int DrawBack() override;

    int Handle;                   // 0 once released; Final is shown then
    std::string Final;
    UtilObjectButton OkButton;    // posts main-queue kind 103
    UtilObjectButton CancelButton;  // posts main-queue kind 104
};

// Mail address and password.
class DLogin : public CDialogWindow {
public:
    DLogin(int mailHandle, int passwordHandle);
    int MoveDialog() override;
    int DrawBack() override;

    int MailHandle, PasswordHandle;   // 0 once released
    int Field = 0;                    // the field being edited: 0 mail, 1 password
    std::string FinalMail, FinalPassword;
    UtilObjectButton OkButton, CancelButton;
};

// Host address and port, typed digit by digit over 17 positions: 0..11 the
// three digits of each octet, 12..16 the port.
class DSelectIP : public CDialogWindow {
public:
    DSelectIP(const int octets[4], int port, int defaultPort);
    // 0 (position, digit): enter the digit at the position and move the
    //   cursor after it; 2: reset to 0.0.0.0 and the default port, cursor 0;
    // 4: 127.0.0.1, cursor on the port; others as the base window.
    int Message(int command, int value1, int value2) override;
    int DrawBack() override;

    std::string Address() const;      // "a.b.c.d"

    int Octet[4] = {};
    int Port = 0;
    int Cursor = 0;
    int DefaultPort = 0;
};

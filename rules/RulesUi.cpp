#include "rules/RulesUi.h"

namespace {
IRulesUi* g_ui = nullptr;
}

CHeadlessRulesUi& HeadlessRulesUi() {
    static CHeadlessRulesUi ui;
    return ui;
}

IRulesUi& RulesUi() { return g_ui ? *g_ui : HeadlessRulesUi(); }

void SetRulesUi(IRulesUi* ui) { g_ui = ui; }

bool CHeadlessRulesUi::AskYesNo(const char* text) {
    ++Questions;
    LastText = text ? text : "";
    return AnswerYes;
}

void CHeadlessRulesUi::ShowMessage(const char* text, const char*) {
    ++Messages;
    LastText = text ? text : "";
}

void CHeadlessRulesUi::ShowNotice(const char* text, int) {
    ++Notices;
    LastText = text ? text : "";
}

void CHeadlessRulesUi::ShowWaitDialog(const char* text) { LastText = text ? text : ""; }

void CHeadlessRulesUi::PlaySe(int index) {
    ++Sounds;
    LastSe = index;
}

void CHeadlessRulesUi::PlayEffect(int cutin, int) {
    ++Effects;
    LastEffect = cutin;
}

int CHeadlessRulesUi::DuchessChoice(const char*, const int counts[3]) {
    ++Questions;
    if (DuchessPick >= 0) return DuchessPick;
    // No cancel: the loop starts on the dukes, else the councillors, else the maids.
    for (int k = 2; k >= 0; --k)
        if (counts[k] > 0) return k;
    return -1;
}

void CHeadlessRulesUi::ShowRefusal(const char*, const char* text) {
    ++Messages;
    LastText = text ? text : "";
}

bool CHeadlessRulesUi::ChoiceFrame() {
    ++Frames;
    return false;   // nobody answers a headless loop: it stops at once
}

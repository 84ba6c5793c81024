/*
 * Reads clipboard text cut to 512 characters, and swaps rectangle corners so each coordinate pair
 * is ordered.
 */
#include "app/AppUtil.h"

#include <utility>

#include "platform/System.h"
#include "util/Sjis.h"

std::string ReadClipboardText() { return sjis::CutToChars(plat::GetClipboardText(), 512); }

void OrderRect(int* x1, int* y1, int* x2, int* y2) {
    if (*x1 > *x2) std::swap(*x1, *x2);
    if (*y1 > *y2) std::swap(*y1, *y2);
}

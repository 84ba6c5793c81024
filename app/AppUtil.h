#pragma once
// Small routines of the frame that other subsystems use.
#include <string>

// The clipboard's text, at most 512 characters (UTF-8).
std::string ReadClipboardText();
// Orders a rectangle's corners so that (x1, y1) is the top-left one.
void OrderRect(int* x1, int* y1, int* x2, int* y2);

#pragma once
// The pages of the in-game tutorial, read from the Shift-JIS data file
// "Zozerero/Note/Tutorial.csv" at every game start. The world keeps the
// table; the game screen's tutorial view shows it page by page.
//
// File layout: two header lines; then one page per line, comma separated,
// fields numbered from 0 (see TutorialPage). A line whose first field is
// empty is skipped; reading ends at the first line with 12 or fewer fields.
// Two more integer fields, when a line has them, place the page's marker.
#include <string>
#include <vector>

struct TutorialPage {
    int Page = 0;            // field 0, page number (the line's own label)
    int Guide = 0;           // field 1: 0 none, 1 the guide, 2 the guide and her exclamation
    int Marker = 0;          // field 2: 0 none, 1..3 one of three markers
    std::string Text;        // field 3, UTF-8; "%" starts a new line
    int Wait = 0;            // field 4: non-zero: the page waits for the player to act
    int BalloonX = 0;        // fields 5, 6: centre of the speech balloon
    int BalloonY = 0;
    int Arrow = 0;           // field 7: non-zero shows the arrow
    int ArrowX = 0;          // fields 8, 9: arrow position
    int ArrowY = 0;
    int Picture = 0;         // field 10: help picture number, 0 none
    int PictureX = 0;        // fields 11, 12: picture position
    int PictureY = 0;
    int MarkerX = 0;         // optional fields 13, 14: where the marker goes on this
    int MarkerY = 0;         // page (both 0, or absent: the marker's usual place)
};

extern const char* const kTutorialPath;   // "Zozerero/Note/Tutorial.csv"

// Parses one line (raw Shift-JIS bytes, no line end). 0 = a page was built;
// 1 = 12 or fewer fields (the table ends here); 2 = the first field is empty
// (the line is skipped); -1 = a numeric field that is not a decimal integer,
// with *error naming the column and the field.
int ParseTutorialRow(const std::string& line, TutorialPage* out, std::string* error);

// Reads a tutorial file through the archive-aware reader into `pages`
// (emptied first). 0, or -1 with *error set: "File Open ERROR:\n<path>", or
// "bad cast: <path> line <n> column <c>: ..." (the pages before that line stay).
int ReadTutorial(const std::string& path, std::vector<TutorialPage>& pages, std::string* error);

// The world's load at game start. A missing file leaves the table empty and
// writes a log line (the game is played without the tutorial); a bad number
// shows the error in a warning box and keeps the pages read before it.
// Returns what ReadTutorial returns.
int LoadTutorial(std::vector<TutorialPage>& pages);

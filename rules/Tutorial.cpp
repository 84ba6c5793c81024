/*
 * Reads the tutorial table line by line through the platform reader. The first line decides
 * whether the file is UTF-8, in which case each line is converted to Shift-JIS; two header lines
 * are then skipped. Every other line goes to ParseTutorialRow, and its result code decides whether
 * reading stops, skips the line, fails or appends the page. LoadTutorial reads from the fixed
 * path, logs any error and shows a warning box only for a bad number.
 */
#include "rules/Tutorial.h"


#include "app/ErrorReport.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "util/Csv.h"
#include "util/Sjis.h"

const char* const kTutorialPath = "Zozerero/Note/Tutorial.csv";

namespace {

constexpr int kHeaderLines = 2;
constexpr std::size_t kMinFields = 13;        // a line with 12 or fewer ends the table
constexpr std::size_t kMaxLineBytes = 4095;   // longer lines are cut

}  // namespace

int ParseTutorialRow(const std::string& line, TutorialPage* out, std::string* error) {
    std::vector<std::string> f;
    csv::SplitFields(line, &f);
    // The field count is checked before any index is read, so fields 0 to 12 below always exist.
    if (f.size() < kMinFields) return 1;
    if (f[0].empty()) return 2;
    TutorialPage p;
    struct Column {
        std::size_t index;
        int* slot;
    };
    // Field 3 is missing from this table because it is the text, converted separately below.
    const Column numbers[] = {{0, &p.Page},      {1, &p.Guide},     {2, &p.Marker},   {4, &p.Wait},
                              {5, &p.BalloonX},  {6, &p.BalloonY},  {7, &p.Arrow},    {8, &p.ArrowX},
                              {9, &p.ArrowY},    {10, &p.Picture},  {11, &p.PictureX}, {12, &p.PictureY}};
    for (const Column& c : numbers) {
        // The first field that is not a strict integer ends the row with -1; the half-filled page
        // is dropped and *out keeps its old value.
        if (csv::StrictInt(f[c.index], c.slot)) continue;
        if (error)
            *error = "column " + std::to_string(c.index + 1) + ": \"" + csv::Shown(f[c.index]) + "\" is not an integer";
        return -1;
    }
    // The marker's place on this page, when the line gives one as two
    // integers; other trailing fields are ignored as before.
    if (f.size() >= kMinFields + 2) {
        int x = 0, y = 0;
        // Both fields must parse or neither is stored, leaving the marker at 0,0.
        if (csv::StrictInt(f[13], &x) && csv::StrictInt(f[14], &y)) {
            p.MarkerX = x;
            p.MarkerY = y;
        }
    }
    // The text is converted only once every number has passed.
    p.Text = sjis::ToUtf8(f[3]);
    *out = std::move(p);
    return 0;
}

int ReadTutorial(const std::string& path, std::vector<TutorialPage>& pages, std::string* error) {
    pages.clear();
    const int handle = plat::FileRead_open(path);
    if (handle == 0) {
        if (error) *error = "File Open ERROR:\n" + path;
        return -1;
    }
    std::string line;
    int lineNo = 0;
    int rc = 0;
    int utf8 = 0;
    while (plat::FileRead_gets(&line, handle) >= 0) {
        ++lineNo;
        if (lineNo == 1 && (utf8 = sjis::DataFileEncoding(path, line, error)) < 0) {
            rc = -1;
            break;
        }
        if (utf8 == 1) line = sjis::FromUtf8(line);
        if (lineNo <= kHeaderLines) continue;
        // Lines are cut before parsing, so a field running past the limit loses its end.
        if (line.size() > kMaxLineBytes) line.resize(kMaxLineBytes);
        TutorialPage page;
        std::string why;
        const int r = ParseTutorialRow(line, &page, &why);
        // A short line is the table's normal end: reading stops with rc still 0.
        if (r == 1) break;
        if (r == 2) continue;
        if (r < 0) {
            if (error) *error = "bad cast: " + path + " line " + std::to_string(lineNo) + " " + why;
            rc = -1;
            break;
        }
        pages.push_back(std::move(page));
    }
    // Reached on every path after a successful open, including the breaks on error.
    plat::FileRead_close(handle);
    return rc;
}

int LoadTutorial(std::vector<TutorialPage>& pages) {
    std::string error;
    const int rc = ReadTutorial(kTutorialPath, pages, &error);
    if (rc == 0) return 0;
    plat::LogPrintf("%s\n", error.c_str());
    // A broken file is the installation's fault and worth telling; a missing
    // one only means the game is played without the tutorial.
    if (error.rfind("bad cast", 0) == 0) WarnBox("%s", error.c_str());
    return rc;
}

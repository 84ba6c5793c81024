#pragma once
// Reading the campaign's data files line by line: the file opened through
// the archives, its first line (a header) told CP932 or UTF-8, each further
// line handed to `row` as CP932 with its line number. `row` returns 0 to go
// on, 1 to end the table there, -1 for an error it has described in *error.
#include <string>

#include "platform/FileReader.h"
#include "util/Sjis.h"

template <class Row>
int ReadDataRows(const std::string& path, Row row, std::string* error) {
    const int handle = plat::FileRead_open(path);
    if (handle == 0) {
        if (error) *error = "File Open ERROR:\n" + path;
        return -1;
    }
    std::string line;
    int lineNo = 0, utf8 = 0, rc = 0;
    while (plat::FileRead_gets(&line, handle) >= 0) {
        if (++lineNo == 1) {
            utf8 = sjis::DataFileEncoding(path, line, error);
            if (utf8 >= 0) continue;
            rc = -1;
            break;
        }
        if (utf8 == 1) line = sjis::FromUtf8(line);
        const int r = row(line, lineNo);
        if (r == 1) break;
        if (r < 0) {
            rc = -1;
            break;
        }
    }
    plat::FileRead_close(handle);
    return rc;
}

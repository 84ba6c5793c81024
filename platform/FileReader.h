#pragma once
// Archive-aware file access. A path "Book/ui/u00.png" is looked up, in each
// search folder in turn, first as a plain file, then inside the archive named
// after its first component ("Book.dat", entry "ui/u00.png"). Archives are zip
// files whose entries are encrypted (AES-256) with the archive key. "\\" in
// a path works as "/"; an entry name that differs only in case is accepted;
// an absolute path is read as a plain file. A wrong key, a damaged archive or
// a missing entry is a failure (logged), never a crash. Opened archives stay
// open until CloseArchives. No SDL: works without the library started.
#include <cstddef>
#include <string>
#include <vector>

namespace plat {

struct ArchiveSettings {
    std::string extension = "dat";
    std::string key;                        // archive password
    std::vector<std::string> searchDirs;    // tried in order; "" (or none) is the current directory
};
void SetArchiveSettings(const ArchiveSettings& s);
const ArchiveSettings& GetArchiveSettings();
void CloseArchives();                       // drops cached archive handles
// How many archive keys were derived so far (each archive's shared salt
// needs one; an entry with a salt of its own needs its own).
int ArchiveKeyDerivations();

// Whole-file read. true on success.
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>* out);
bool FileExistsAnywhere(const std::string& path);

// Line reader: handle > 0 or 0 on failure.
int FileRead_open(const std::string& path);
// Reads one line without its CR/LF into out (bytes as stored, no
// conversion). Returns the line's length in bytes, or -1 at end of file
// (nothing read) or for a bad handle.
int FileRead_gets(std::string* out, int handle);
bool FileRead_eof(int handle);
int FileRead_close(int handle);

}  // namespace plat

#pragma once
// A small private-profile INI file: "[section]" headers and "key=value" lines,
// CP932 text with CR LF line ends on disk, UTF-8 names and values in the
// program. Section and key names compare without regard to ASCII case, the
// first of two equal keys wins, lines starting with ';' are comments. Writing
// a key changes only its own line (or adds one) and keeps every other byte of
// the file.
#include <string>
#include <vector>

class CIniFile {
public:
    // Reads the file. A missing file gives an empty profile and returns -1;
    // 0 when the file was read.
    int Load(const std::string& path);
    // Parses CP932 file content (any of CR LF, LF or CR line ends).
    void Parse(const std::string& cp932Text);
    // Writes the profile back (CR LF line ends) through a temporary file that
    // replaces the target. 0 on success, -1 on failure.
    int Save(const std::string& path) const;

    bool Has(const std::string& section, const std::string& key) const;
    // The value text, or def when the key is absent. maxBytes > 0 limits the
    // CP932 length of the value (cut at a character boundary).
    std::string GetString(const std::string& section, const std::string& key, const std::string& def,
                          std::size_t maxBytes = 0) const;
    // The leading decimal integer of the value (an optional sign, then
    // digits; out-of-range values saturate), or def when the key is absent or
    // its value does not start with a number.
    int GetInt(const std::string& section, const std::string& key, int def) const;
    // Sets a key, adding the section and the key when absent.
    void SetString(const std::string& section, const std::string& key, const std::string& value);
    void SetInt(const std::string& section, const std::string& key, int value);

    // The file as it would be written (CP932, CR LF line ends).
    std::string Serialize() const;

private:
    std::vector<std::string> lines_;  // raw CP932 lines without their line ends

    // Index of the line of the key, or -1.
    int FindKey(const std::string& sectionCp, const std::string& keyCp) const;
};

// Private-profile calls on a file path, one read or read-modify-write each.
namespace ini {
int ReadInt(const std::string& path, const std::string& section, const std::string& key, int def);
std::string ReadString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def, std::size_t maxBytes = 0);
// 0 on success, -1 when the file cannot be written.
int WriteString(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value);
}  // namespace ini

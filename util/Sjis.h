#pragma once
// Text conversion between the program's UTF-8 and Shift-JIS (CP932), used at
// every byte-exact boundary (records, packets, save file, INI, CSV, battle log).
#include <cstddef>
#include <string>

namespace sjis {

// Conversions never fail: characters CP932 cannot hold become "?" and bytes
// that are not valid input become U+FFFD / "?".
std::string FromUtf8(const std::string& utf8);
std::string ToUtf8(const std::string& cp932);
// Length of a UTF-8 text in CP932 bytes.
std::size_t ByteLength(const std::string& utf8);
// The longest head of a UTF-8 text whose CP932 form fits in maxBytes; never
// splits a character.
std::string CutToBytes(const std::string& utf8, std::size_t maxBytes);
// Writes the CP932 form of a UTF-8 text into a fixed field of `size` bytes,
// cut at a character boundary so that a terminator always fits; the rest of
// the field is zero.
void ToField(const std::string& utf8, char* field, std::size_t size);
// Reads a zero-terminated CP932 field (at most size bytes) into UTF-8.
std::string FromField(const char* field, std::size_t size);
// Copies at most 7 characters of a CP932 text (a double-byte character
// counting as one) into dst, without writing a terminator; returns bytes copied.
std::size_t CopyName7(char* dst, const char* src);
// The same limit on UTF-8 text: the first 7 characters.
std::string CutToChars(const std::string& utf8, std::size_t maxChars);
// True for text that is well-formed UTF-8 with at least one character
// beyond ASCII: a file saved as UTF-8 where CP932 is expected (CP932
// Japanese text is almost never well-formed UTF-8).
bool LooksLikeUtf8(const std::string& text);
// What a data file's first line says of its encoding: 0 CP932 (read as it
// is), 1 UTF-8 in a plain folder named by an absolute path (the sources a
// developer points at; convert each line with FromUtf8), -1 UTF-8 anywhere
// else (installed data must be CP932: refuse the file).
// A refused file's message goes into *error when given.
int DataFileEncoding(const std::string& path, const std::string& firstLine, std::string* error = nullptr);
// Whether byte b starts a CP932 double-byte character.
inline bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace sjis

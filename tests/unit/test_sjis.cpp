// Text conversion between UTF-8 and CP932 at byte-exact boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "util/Sjis.h"

namespace {

TEST(Sjis, RoundTripsJapaneseAndAscii) {
    const std::string texts[] = {"名無し", "モプシー", "ABC xyz 123", "ｱｲｳ半角", "①～ー", "a\\b~c"};
    for (const std::string& t : texts) {
        EXPECT_EQ(sjis::ToUtf8(sjis::FromUtf8(t)), t) << t;
    }
    EXPECT_EQ(sjis::FromUtf8("名無し"), "\x96\xBC\x96\xB3\x82\xB5");
    EXPECT_EQ(sjis::ToUtf8("\x96\xBC\x96\xB3\x82\xB5"), "名無し");
}

TEST(Sjis, BadInputBecomesReplacementsAndNeverStops) {
    // A character without a CP932 form: one "?"; bytes that are not UTF-8
    // (a stray byte, a cut-off sequence): one "?" per byte.
    EXPECT_EQ(sjis::FromUtf8("a😀b"), "a?b");
    EXPECT_EQ(sjis::FromUtf8(std::string("x\xFF" "y\xE3\x81", 5)), "x?y??");
    EXPECT_EQ(sjis::ByteLength(std::string("\xE3\x81", 2)), 2u);
    // A lead byte at the end, an unassigned pair, a stray trail byte.
    EXPECT_EQ(sjis::ToUtf8(std::string("ab\x82", 3)), "ab\xEF\xBF\xBD");
    EXPECT_EQ(sjis::ToUtf8(std::string("\x85\x40z", 3)), "\xEF\xBF\xBDz");
    EXPECT_EQ(sjis::ToUtf8(std::string("\xA0q", 2)), "\xEF\xBF\xBDq");
    // A lead byte followed by a byte that cannot trail keeps that byte.
    EXPECT_EQ(sjis::ToUtf8(std::string("\x82 w", 3)), "\xEF\xBF\xBD w");
}

TEST(Sjis, Utf8IsToldFromCp932) {
    EXPECT_TRUE(sjis::LooksLikeUtf8("番号,サプライ名"));
    EXPECT_FALSE(sjis::LooksLikeUtf8(sjis::FromUtf8("番号,サプライ名")));
    EXPECT_FALSE(sjis::LooksLikeUtf8(sjis::FromUtf8("カード,ｶｰﾄﾞ,表示")));
    EXPECT_FALSE(sjis::LooksLikeUtf8("id,name"));  // ASCII is both
    EXPECT_FALSE(sjis::LooksLikeUtf8("\xE3\x81"));  // cut short
}

TEST(Sjis, ByteLengthCountsCp932Bytes) {
    EXPECT_EQ(sjis::ByteLength(""), 0u);
    EXPECT_EQ(sjis::ByteLength("abc"), 3u);
    EXPECT_EQ(sjis::ByteLength("名無し"), 6u);
    EXPECT_EQ(sjis::ByteLength("ｱｲ"), 2u);   // half-width katakana are single bytes
    EXPECT_EQ(sjis::ByteLength("a😀"), 2u);  // unconvertible character counts as its "?"
}

TEST(Sjis, CutNeverSplitsADoubleByteCharacter) {
    struct Case {
        const char* text;
        std::size_t max;
        const char* expect;
    } cases[] = {
        {"名無し", 6, "名無し"}, {"名無し", 5, "名無"}, {"名無し", 1, ""},
        {"a名b", 2, "a"},       {"a名b", 3, "a名"},    {"abc", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sjis::CutToBytes(c.text, c.max), c.expect) << c.text << " " << c.max;
    }

    char field[6];
    std::memset(field, 'X', sizeof field);
    sjis::ToField("aあいう", field, sizeof field);  // 7 bytes; 5 fit with the terminator
    EXPECT_EQ(std::string(field, 6), std::string("a\x82\xA0\x82\xA2\0", 6));
    EXPECT_EQ(sjis::FromField(field, sizeof field), "aあい");

    // A field without a terminator reads no further than its size.
    const char full[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(sjis::FromField(full, sizeof full), "abcd");
}

TEST(Sjis, SevenCharacterCopyCountsDoubleByteAsOne) {
    char dst[32];
    std::memset(dst, 0, sizeof dst);
    const std::string src = sjis::FromUtf8("モプシーmaid長い名前");
    std::size_t n = sjis::CopyName7(dst, src.c_str());
    EXPECT_EQ(sjis::ToUtf8(std::string(dst, n)), "モプシーmai");
    EXPECT_EQ(n, 11u);

    // No terminator is written; a lone lead byte at the end is not copied.
    std::memset(dst, 'Z', sizeof dst);
    n = sjis::CopyName7(dst, "ab\x82");
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(dst[2], 'Z');

    EXPECT_EQ(sjis::CutToChars("あいうえおかきくけこ", 7), "あいうえおかき");
    EXPECT_EQ(sjis::CutToChars("ab", 7), "ab");
}

TEST(Sjis, RandomBytesKeepEveryLimit) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 40, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() % 256);
        const std::string utf8 = sjis::ToUtf8(bytes);
        const std::size_t max = rng() % 20;
        const std::string cut = sjis::CutToBytes(utf8, max);
        EXPECT_LE(sjis::ByteLength(cut), max);
        EXPECT_EQ(utf8.compare(0, cut.size(), cut), 0);
        // Raw bytes read as UTF-8 as well.
        EXPECT_LE(sjis::ByteLength(sjis::CutToBytes(bytes, max)), max);
        char field[8];
        sjis::ToField(bytes, field, sizeof field);
        EXPECT_EQ(field[7], '\0');
        char name[16] = {};
        EXPECT_LE(sjis::CopyName7(name, bytes.c_str()), 14u);
    }
}

}  // namespace

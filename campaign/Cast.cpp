#include "campaign/Cast.h"

const char* CastName(int character) {
    // 7 has no pictures of its own (its expressions would be 6's): unused.
    static const char* const kNames[kCharacterPictures] = {
        "謎の旅人", "セルヴェッタ", "タムシエル", "ピポリン", "ヤロウェン", "オデスティン", "ネル＆ヴェイン",
        "",         "ソレル",       "モプシー",   "宰相グラウス", "騎士団長リオネル", "ギルド長マルタ",
    };
    return character >= 0 && character < kCharacterPictures ? kNames[character] : "";
}

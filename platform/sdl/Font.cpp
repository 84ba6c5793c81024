// Fonts with SDL_ttf. Registered font files stay for the process; font
// handles live until End. Drawn strings are rendered once into textures and
// kept in a bounded cache, so drawing the same text every frame costs a copy.
#include "platform/Font.h"

#include <SDL_ttf.h>
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/FileReader.h"
#include "platform/System.h"
#include "platform/sdl/Backend.h"
#include "platform/sdl/Retained.h"
#include "util/Sjis.h"

namespace plat {

using detail::B;
using detail::CanDraw;

namespace {

// FontHandle holds a shared pointer to its FontFile, so these bytes stay alive as long as any font
// opened over them.
struct FontFile {
    std::vector<unsigned char> bytes;
    std::string family;  // first family name, for messages
};

struct FontHandle {
    std::shared_ptr<FontFile> file;
    TTF_Font* font = nullptr;
    TTF_Font* outline = nullptr;  // edge types only
    int size = 16;
    int edge = 0;                 // outline width in pixels (0 = none)
    // DrawStringF moves down this many pixels for each line of a multi-line string.
    int lineHeight = 16;
};

// One rendered line and its texture; the key identifies the font, both colours and the text.
struct CachedText {
    std::string key;
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
};

struct FontState {
    std::vector<std::shared_ptr<FontFile>> files;                // registration order
    std::map<std::string, std::shared_ptr<FontFile>> byName;      // family names and aliases
    std::shared_ptr<FontFile> systemFont;                        // last resort
    std::unordered_map<int, FontHandle> handles;
    // Handle numbers start at 1, so 0 is free to mean "the default font".
    int nextHandle = 1;
    // 0 means no default handle exists yet; DefaultFont creates one on demand.
    int defaultFont = 0;
    int defaultSize = 16;
    // Text cache: most recently used first.
    std::list<CachedText> lru;
    // Maps a key to its list node; list splices and erasures of other nodes leave these iterators
    // valid.
    std::unordered_map<std::string, std::list<CachedText>::iterator> index;
    // Sum of w * h over all cached textures, checked against kCachePixels.
    long long cachedPixels = 0;
};

// Lines are evicted when either limit is passed: 768 entries or 24 * 1024 * 1024 = 25,165,824
// pixels.
constexpr std::size_t kCacheEntries = 768;
constexpr long long kCachePixels = 24LL * 1024 * 1024;

// Function-local static, built on first use and shared by every function here.
FontState& F() {
    static FontState f;
    return f;
}

// ---- Family names from the font's name table ----

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
std::uint16_t Be16(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Joins a high surrogate with a following low one; for example D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600, written as four bytes.
std::string Utf16BeToUtf8(const unsigned char* p, std::size_t n) {
    std::string out;
    // The condition i + 1 < n drops an odd trailing byte.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        std::uint32_t c = Be16(p + i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
            std::uint32_t lo = Be16(p + i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Every family name (ids 1 and 16) in every language the file carries, so
// that a Japanese family name finds the font as well as the English one.
std::vector<std::string> FamilyNames(const std::vector<unsigned char>& f) {
    std::vector<std::string> names;
    const std::size_t n = f.size();
    // The offset table that holds numTables takes 12 bytes, so a shorter file yields no names.
    if (n < 12) return names;
    std::size_t base = 0;
    // A collection starts with "ttcf" and gives its first font's offset at byte 12; only that
    // first font's names are read.
    if (std::memcmp(f.data(), "ttcf", 4) == 0) {
        if (n < 16) return names;
        base = Be32(f.data() + 12);
        if (base + 12 > n) return names;
    }
    const unsigned numTables = Be16(f.data() + base + 4);
    for (unsigned t = 0; t < numTables; ++t) {
        // Table records are 16 bytes each and follow the 12-byte offset table; each record holds
        // its tag, then the table offset at +8 and the length at +12.
        const std::size_t rec = base + 12 + std::size_t(t) * 16;
        if (rec + 16 > n) break;
        if (std::memcmp(f.data() + rec, "name", 4) != 0) continue;
        const std::size_t off = Be32(f.data() + rec + 8);
        const std::size_t len = Be32(f.data() + rec + 12);
        // A name table that runs past the file ends the search with whatever was found.
        if (off + 6 > n || off + len > n) break;
        const unsigned count = Be16(f.data() + off + 2);
        // The naming table holds the record count at +2 and the string storage offset (from the
        // table start) at +4; its 12-byte records begin at +6.
        const std::size_t strings = off + Be16(f.data() + off + 4);
        for (unsigned i = 0; i < count; ++i) {
            const std::size_t r = off + 6 + std::size_t(i) * 12;
            if (r + 12 > n) break;
            const unsigned platform = Be16(f.data() + r), encoding = Be16(f.data() + r + 2);
            const unsigned nameId = Be16(f.data() + r + 6);
            const std::size_t slen = Be16(f.data() + r + 8), soff = Be16(f.data() + r + 10);
            if (nameId != 1 && nameId != 16) continue;
            if (strings + soff + slen > n) continue;
            const unsigned char* s = f.data() + strings + soff;
            std::string name;
            // Platforms 0 and 3 store UTF-16BE; platform 1 encoding 0 is copied byte for byte, and
            // encoding 1 is converted from Shift JIS.
            if (platform == 3 || platform == 0) {
                name = Utf16BeToUtf8(s, slen);
            } else if (platform == 1 && encoding == 0) {
                name.assign(reinterpret_cast<const char*>(s), slen);
            } else if (platform == 1 && encoding == 1) {
                name = sjis::ToUtf8(std::string(reinterpret_cast<const char*>(s), slen));
            }
            // Repeats across languages and platforms are dropped in first-seen order, so the first
            // name found later becomes the file's family for messages.
            if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        // Only the first table tagged "name" is read.
        break;
    }
    return names;
}

// ---- Opening fonts ----

TTF_Font* OpenFont(const FontFile& file, int ptsize) {
    // The stream reads the file's bytes in place, and passing 1 to TTF_OpenFontRW hands the stream
    // to the font to close. The int cast holds because AddFontFile refuses files above 0x7FFFFFFF
    // bytes.
    SDL_RWops* rw = SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size()));
    if (!rw) return nullptr;
    return TTF_OpenFontRW(rw, 1, std::max(1, ptsize));
}

// Reads from the disk directly rather than through ReadFileBytes, in 64 KiB chunks; an empty file
// counts as a failure.
bool ReadPlain(const std::string& path, std::vector<unsigned char>* out) {
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return false;
    unsigned char buf[65536];
    std::size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, fp)) > 0) out->insert(out->end(), buf, buf + k);
    std::fclose(fp);
    return !out->empty();
}

void FindFontFiles(const std::string& dir, int depth, std::vector<std::string>* out) {
    // Goes at most four directory levels below the starting one.
    if (depth > 4) return;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        // Only entries reported as directories are entered, so a symbolic link to a directory is
        // not followed.
        if (e->d_type == DT_DIR) {
            FindFontFiles(path, depth + 1, out);
        } else if (name.size() > 4 && (name.ends_with(".ttf") || name.ends_with(".TTF") || name.ends_with(".otf"))) {
            out->push_back(path);
        }
    }
    closedir(d);
}

// A font of the system, used when the game registered none: Ume (Japanese
// glyphs) first, then DejaVu.
std::shared_ptr<FontFile> SystemFont() {
    auto& f = F();
    if (f.systemFont) return f.systemFont;
    std::vector<std::string> all;
    FindFontFiles("/usr/share/fonts", 0, &all);
    // Sorting makes the choice the same on every run, whatever order readdir returns.
    std::sort(all.begin(), all.end());
    auto pick = [&](const char* part) -> std::string {
        for (const auto& p : all) {
            if (p.find(part) != std::string::npos) return p;
        }
        return {};
    };
    std::string path = pick("ume-tgo4");
    if (path.empty()) path = pick("ume-");
    if (path.empty()) path = pick("DejaVuSans.ttf");
    // With no preferred name present, the alphabetically first font file is used.
    if (path.empty() && !all.empty()) path = all.front();
    if (path.empty()) return nullptr;
    auto file = std::make_shared<FontFile>();
    // A failed read is not stored, so the next call searches again.
    if (!ReadPlain(path, &file->bytes)) return nullptr;
    file->family = path;
    f.systemFont = file;
    return file;
}

// Tries an exact family or alias, then the first registered file, then the system font, so an
// unknown name still gets a font while any font exists.
std::shared_ptr<FontFile> ResolveFamily(const std::string& name) {
    auto& f = F();
    auto it = f.byName.find(name);
    if (it != f.byName.end()) return it->second;
    if (!f.files.empty()) return f.files.front();
    return SystemFont();
}

FontHandle* FindFont(int font) {
    // Handle 0 means the default font, which may be created here.
    if (font == 0) font = DefaultFont();
    auto& f = F();
    auto it = f.handles.find(font);
    return it == f.handles.end() ? nullptr : &it->second;
}

// ---- Text cache ----

void DropEntry(std::list<CachedText>::iterator it) {
    auto& f = F();
    // The pixel total is reduced and the index entry erased before the list node goes, because the
    // key being erased lives in that node.
    f.cachedPixels -= static_cast<long long>(it->w) * it->h;
    detail::TextureGone(it->tex);
    if (it->tex) SDL_DestroyTexture(it->tex);
    f.index.erase(it->key);
    f.lru.erase(it);
}

void ClearCache() {
    auto& f = F();
    for (auto& e : f.lru) {
        detail::TextureGone(e.tex);
        if (e.tex) SDL_DestroyTexture(e.tex);
    }
    f.lru.clear();
    f.index.clear();
    f.cachedPixels = 0;
}

// Raw bytes of the font handle and the two colours, then the text, so the same string in another
// font or colour gets its own entry. DeleteFontHandle reads the owner back from the first
// sizeof(int) bytes.
std::string CacheKey(int font, Color color, Color edge, const std::string& text) {
    std::string key;
    key.reserve(text.size() + 24);
    key.append(reinterpret_cast<const char*>(&font), sizeof font);
    key.append(reinterpret_cast<const char*>(&color), sizeof color);
    key.append(reinterpret_cast<const char*>(&edge), sizeof edge);
    key += text;
    return key;
}

// Colours are packed as 0xRRGGBB and the top byte is ignored; for example 0x00FF8000 gives (255,
// 128, 0) at full alpha.
SDL_Color ToSdl(Color c) {
    return SDL_Color{static_cast<Uint8>((c >> 16) & 255), static_cast<Uint8>((c >> 8) & 255),
                     static_cast<Uint8>(c & 255), 255};
}

// Renders one line (with its outline) into a surface whose glyphs start at
// (edge, edge).
SDL_Surface* RenderLine(const FontHandle& fh, const std::string& text, Color color, Color edgeColor) {
    SDL_Surface* inner = TTF_RenderUTF8_Blended(fh.font, text.c_str(), ToSdl(color));
    if (!inner) return nullptr;
    if (!fh.outline) return inner;
    SDL_Surface* outer = TTF_RenderUTF8_Blended(fh.outline, text.c_str(), ToSdl(edgeColor));
    // If the outline cannot be rendered, the fill alone is returned without an edge.
    if (!outer) return inner;
    SDL_SetSurfaceBlendMode(inner, SDL_BLENDMODE_BLEND);
    // The outlined glyphs are wider by edge on each side, so the fill goes in at (edge, edge) to
    // sit centred in its outline.
    SDL_Rect at{fh.edge, fh.edge, inner->w, inner->h};
    SDL_BlitSurface(inner, nullptr, outer, &at);
    SDL_FreeSurface(inner);
    return outer;
}

const CachedText* CachedLine(int font, const FontHandle& fh, const std::string& text, Color color,
                             Color edgeColor) {
    auto& f = F();
    // The edge colour joins the key only for outlined handles, so a plain font shares one entry
    // across all edge colours.
    const std::string key = CacheKey(font, color, fh.outline ? edgeColor : 0, text);
    auto it = f.index.find(key);
    if (it != f.index.end()) {
        // A hit moves the node to the front; splice keeps the iterator in index valid.
        f.lru.splice(f.lru.begin(), f.lru, it->second);
        return &*it->second;
    }
    SDL_Surface* s = RenderLine(fh, text, color, edgeColor);
    if (!s) return nullptr;
    CachedText entry;
    entry.key = key;
    entry.w = s->w;
    entry.h = s->h;
    entry.tex = SDL_CreateTextureFromSurface(B().renderer, s);
    SDL_FreeSurface(s);
    if (!entry.tex) return nullptr;
    detail::TextureCreated(entry.tex);
    SDL_SetTextureBlendMode(entry.tex, SDL_BLENDMODE_BLEND);
    f.lru.push_front(std::move(entry));
    f.index[key] = f.lru.begin();
    f.cachedPixels += static_cast<long long>(f.lru.front().w) * f.lru.front().h;
    // Evicts from the least recently used end. Requiring more than one entry keeps the new line
    // even if it alone passes the pixel cap, so the pointer returned below stays valid until a
    // later insertion evicts it.
    while (f.lru.size() > 1 && (f.lru.size() > kCacheEntries || f.cachedPixels > kCachePixels)) {
        DropEntry(std::prev(f.lru.end()));
    }
    return &f.lru.front();
}

// "a\n\nb" gives {"a", "", "b"}; a trailing newline adds a final empty line, and empty text gives
// one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

int LineWidth(const FontHandle& fh, const std::string& line) {
    if (line.empty()) return 0;
    int w = 0, h = 0;
    // A sizing failure counts as width 0.
    if (TTF_SizeUTF8(fh.font, line.c_str(), &w, &h) != 0) return 0;
    return w;
}

}  // namespace

namespace detail {

// Closes every handle and empties the cache but keeps the registered files and the system font for
// a later start.
void FontEnd() {
    auto& f = F();
    ClearCache();
    for (auto& [h, fh] : f.handles) {
        if (fh.font) TTF_CloseFont(fh.font);
        if (fh.outline) TTF_CloseFont(fh.outline);
    }
    f.handles.clear();
    // Cleared so the next DefaultFont makes a fresh handle after a restart.
    f.defaultFont = 0;
}

}  // namespace detail

int AddFontFile(const std::string& archivePath, const std::string& alias) {
    auto file = std::make_shared<FontFile>();
    // A file under 12 bytes has no offset table, and one above 0x7FFFFFFF bytes cannot be passed
    // as an int to SDL_RWFromConstMem.
    if (!ReadFileBytes(archivePath, &file->bytes) || file->bytes.size() < 12 ||
        file->bytes.size() > 0x7FFFFFFF) {
        LogPrintf("font: cannot read %s\n", archivePath.c_str());
        return -1;
    }
    std::vector<std::string> names = FamilyNames(file->bytes);
    // Check that the engine takes the file, and ask it for its family name too.
    bool ttfHere = TTF_WasInit() > 0;
    if (!ttfHere && TTF_Init() != 0) return -1;
    TTF_Font* probe = OpenFont(*file, 12);
    if (probe) {
        if (const char* fam = TTF_FontFaceFamilyName(probe)) {
            std::string s = fam;
            // SDL_ttf's own family name is added when the name table did not already list it.
            if (!s.empty() && std::find(names.begin(), names.end(), s) == names.end()) names.push_back(s);
        }
        TTF_CloseFont(probe);
    }
    if (!ttfHere) TTF_Quit();
    if (!probe) {
        LogPrintf("font: %s is not a usable font: %s\n", archivePath.c_str(), TTF_GetError());
        return -1;
    }
    // The alias goes last, so the file's family for messages stays the first name-table name.
    if (!alias.empty()) names.push_back(alias);
    file->family = names.empty() ? archivePath : names.front();
    auto& f = F();
    f.files.push_back(file);
    // A later file under the same name takes that name over, while files keeps every registration.
    for (const auto& n : names) f.byName[n] = file;
    return 0;
}

bool FontFamilyKnown(const std::string& name) { return F().byName.count(name) > 0; }

int CreateFontHandle(const std::string& name, int size, int thick, int type, int edgeSize) {
    if (!detail::Started()) return -1;
    auto file = ResolveFamily(name);
    if (!file) {
        LogPrintf("font: no font available for %s\n", name.c_str());
        return -1;
    }
    // A size of 0 or less uses the size set by SetDefaultFontSize.
    if (size <= 0) size = F().defaultSize;
    FontHandle fh;
    fh.file = file;
    fh.size = size;
    // Pick the point size whose line height matches the asked pixel size.
    TTF_Font* probe = OpenFont(*file, size);
    if (!probe) {
        LogPrintf("font: cannot open %s: %s\n", file->family.c_str(), TTF_GetError());
        return -1;
    }
    const int h = TTF_FontHeight(probe);
    TTF_CloseFont(probe);
    // Rescales the point size so the line height comes near the asked pixel size, rounding. For
    // example, size 16 reporting height 19 gives (256 + 9) / 19 = 13 points.
    const int pt = h > 0 ? std::max(1, (size * size + h / 2) / h) : size;
    fh.font = OpenFont(*file, pt);
    if (!fh.font) return -1;
    // A thickness of 6 or more selects the bold style.
    const int style = thick >= 6 ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
    TTF_SetFontStyle(fh.font, style);
    const bool antialias = type == kFontAntialias || type == kFontAntialiasEdge;
    // Antialiased types use light hinting and the others mono hinting; lines are rendered blended
    // either way.
    TTF_SetFontHinting(fh.font, antialias ? TTF_HINTING_LIGHT : TTF_HINTING_MONO);
    if ((type == kFontEdge || type == kFontAntialiasEdge) && edgeSize > 0) {
        // Outlines are capped at 8 pixels.
        fh.edge = std::min(edgeSize, 8);
        fh.outline = OpenFont(*file, pt);
        if (fh.outline) {
            TTF_SetFontStyle(fh.outline, style);
            TTF_SetFontHinting(fh.outline, antialias ? TTF_HINTING_LIGHT : TTF_HINTING_MONO);
            // The outline font is rendered under the fill (see RenderLine), so glyphs gain a
            // stroke edge pixels wide.
            TTF_SetFontOutline(fh.outline, fh.edge);
        } else {
            // If the second font cannot be opened, the handle draws without an edge.
            fh.edge = 0;
        }
    }
    fh.lineHeight = TTF_FontHeight(fh.font);
    auto& f = F();
    int handle = f.nextHandle++;
    if (f.nextHandle <= 0) f.nextHandle = 1;
    f.handles.emplace(handle, std::move(fh));
    return handle;
}

int DeleteFontHandle(int font) {
    auto& f = F();
    auto it = f.handles.find(font);
    if (it == f.handles.end()) return -1;
    // Drops this font's cached lines by reading the owner from each key; next is taken first
    // because DropEntry invalidates e.
    for (auto e = f.lru.begin(); e != f.lru.end();) {
        auto next = std::next(e);
        int owner = 0;
        std::memcpy(&owner, e->key.data(), sizeof owner);
        if (owner == font) DropEntry(e);
        e = next;
    }
    if (it->second.font) TTF_CloseFont(it->second.font);
    if (it->second.outline) TTF_CloseFont(it->second.outline);
    f.handles.erase(it);
    // Forgetting a deleted default makes DefaultFont create a new one.
    if (f.defaultFont == font) f.defaultFont = 0;
    return 0;
}

void SetDefaultFontSize(int size) {
    auto& f = F();
    // Sizes of 0 or less and the current size are ignored. Otherwise the default handle is
    // dropped, and the next DefaultFont builds one at the new size.
    if (size <= 0 || size == f.defaultSize) return;
    f.defaultSize = size;
    if (f.defaultFont) DeleteFontHandle(f.defaultFont);
    f.defaultFont = 0;
}

int DefaultFont() {
    auto& f = F();
    // The stored handle is checked against handles because the game may have deleted it.
    if (f.defaultFont && f.handles.count(f.defaultFont)) return f.defaultFont;
    f.defaultFont = 0;
    if (!detail::Started()) return 0;
    // The empty name resolves to the first registered file or the system font; thickness 6 makes
    // it bold, antialiased and without an edge.
    int h = CreateFontHandle("", f.defaultSize, 6, kFontAntialias, 0);
    // A failed creation leaves 0, so the next call tries again.
    f.defaultFont = h > 0 ? h : 0;
    return f.defaultFont;
}

int DrawString(int x, int y, const std::string& text, Color color, int font, Color edgeColor) {
    return DrawStringF(static_cast<float>(x), static_cast<float>(y), text, color, font, edgeColor);
}

int DrawStringF(float x, float y, const std::string& text, Color color, int font, Color edgeColor) {
    // Resolving 0 first puts the real handle in the cache key, so drawing through 0 or through the
    // explicit handle shares entries.
    if (font == 0) font = DefaultFont();
    FontHandle* fh = FindFont(font);
    if (!fh) return -1;
    // Without a renderer a valid handle still returns 0, and nothing is drawn.
    if (!CanDraw() || text.empty()) return 0;
    int row = 0;
    for (const std::string& line : SplitLines(text)) {
        if (!line.empty()) {
            const CachedText* c = CachedLine(font, *fh, line, color, edgeColor);
            if (c) {
                SDL_Rect src{0, 0, c->w, c->h};
                // Shifting by -edge puts the fill glyphs at (x, y); for example edge 2, row 1 and
                // lineHeight 20 place the line at y + 18. Empty lines only advance the row.
                SDL_FRect dst{x - fh->edge, y - fh->edge + static_cast<float>(row * fh->lineHeight),
                              static_cast<float>(c->w), static_cast<float>(c->h)};
                detail::DrawTexture(c->tex, src, dst, true);
            }
        }
        ++row;
    }
    return 0;
}

int GetDrawStringWidth(const std::string& text, int font) {
    FontHandle* fh = FindFont(font);
    if (!fh) return -1;
    int w = 0;
    // The widest line sets the width; empty text gives 0.
    for (const std::string& line : SplitLines(text)) w = std::max(w, LineWidth(*fh, line));
    return w;
}

int GetFontLineHeight(int font) {
    FontHandle* fh = FindFont(font);
    return fh ? fh->lineHeight : -1;
}

int GetFontEdgeSize(int font) {
    FontHandle* fh = FindFont(font);
    return fh ? fh->edge : -1;
}

int TextCacheSize() { return static_cast<int>(F().lru.size()); }

}  // namespace plat

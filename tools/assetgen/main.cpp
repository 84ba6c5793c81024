// vm_assetgen: draws every picture of the picture catalog into a loose asset
// tree and copies the fonts beside them. A picture is redrawn only when its
// catalog row, its card master row or the generator itself changed.
//
//   vm_assetgen --catalog tools/catalog.csv --data data --out build/assets
//               --font-round MTLmr3m.ttf --font-gothic ume-ugo4.ttf
//               [--jobs N] [--force] [--only TEXT] [--stamp FILE] [--list]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "tools/assetgen/CardMaster.h"
#include "tools/assetgen/Catalog.h"
#include "tools/assetgen/Kit.h"
#include "tools/assetgen/Painters.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// shard stays -1 in a process started by the user. It is set only by the --shard option that
// RunShards appends for its children, and shards is their total count.
struct Options {
    std::string catalog, data, out, fontRound, fontGothic, only, stamp, sheet, compose, composeOut;
    double zoom = 0;
    int jobs = 1;
    int shard = -1, shards = 1;
    bool force = false, list = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: vm_assetgen --catalog FILE --data DIR --out DIR --font-round TTF --font-gothic TTF\n"
                 "                   [--jobs N] [--force] [--only TEXT] [--stamp FILE] [--list]\n"
                 "       vm_assetgen ... --sheet OUT.png [--only TEXT] [--zoom Z]   (contact sheet of drawn pictures)\n"
                 "       vm_assetgen ... --compose OUT.png 'path@x,y;path@x,y,tl;path@x1,y1,x2,y2'   (mock screen)\n");
}

// Returns -1 on an unknown option, an option lacking its value, --jobs outside 1..64, or a
// malformed --shard. An option whose value is missing fails its test and falls through to the
// unknown-or-incomplete message. The catalog and output directory are always required, and the two
// fonts are required unless --list is given.
int ParseArgs(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value only when one exists. A false result leaves the option unconsumed
        // so it reaches the error below.
        auto next = [&](std::string* dst) {
            if (i + 1 >= argc) return false;
            *dst = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--catalog" && next(&o->catalog)) continue;
        if (a == "--data" && next(&o->data)) continue;
        if (a == "--out" && next(&o->out)) continue;
        if (a == "--font-round" && next(&o->fontRound)) continue;
        if (a == "--font-gothic" && next(&o->fontGothic)) continue;
        if (a == "--only" && next(&o->only)) continue;
        if (a == "--stamp" && next(&o->stamp)) continue;
        if (a == "--sheet" && next(&o->sheet)) continue;
        // --compose takes two values, the output file first and then the spec string. If the spec
        // is missing, the option is reported as incomplete.
        if (a == "--compose" && next(&o->composeOut) && next(&o->compose)) continue;
        if (a == "--zoom" && next(&v)) {
            // atof gives 0 for text that is not a number, and DrawSheet treats 0 as automatic
            // zoom.
            o->zoom = std::atof(v.c_str());
            continue;
        }
        if (a == "--force") { o->force = true; continue; }
        if (a == "--list") { o->list = true; continue; }
        if (a == "--jobs" && next(&v)) {
            o->jobs = std::atoi(v.c_str());
            if (o->jobs < 1 || o->jobs > 64) return -1;
            continue;
        }
        if (a == "--shard" && next(&v)) {
            // Example: "2/4" sets shard 2 of 4. The shard must lie in 0..shards-1.
            if (std::sscanf(v.c_str(), "%d/%d", &o->shard, &o->shards) != 2 || o->shards < 1 || o->shard < 0 ||
                o->shard >= o->shards)
                return -1;
            continue;
        }
        std::fprintf(stderr, "vm_assetgen: unknown or incomplete option %s\n", a.c_str());
        return -1;
    }
    if (o->catalog.empty() || o->out.empty()) return -1;
    if (!o->list && (o->fontRound.empty() || o->fontGothic.empty())) return -1;
    return 0;
}

// --only: one or more path parts separated by "|"; empty selects everything.
bool Selected(const Options& o, const std::string& path) {
    if (o.only.empty()) return true;
    // Example: --only 'icon|card/' selects any path containing "icon" or "card/". Empty parts, as
    // in 'a||b', select nothing.
    for (const std::string& part : SplitOn(o.only, '|'))
        if (!part.empty() && path.find(part) != std::string::npos) return true;
    return false;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A missing or unreadable file gives an empty string. Callers treat that as a key mismatch or
    // a read failure.
    s << in.rdbuf();
    return s.str();
}

std::string Hex64(std::uint64_t v) {
    char buf[17];
    // The value is zero-padded to 16 hex digits, so equal hashes always give identical key text.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Copies a file when the destination is missing or differs.
int CopyIfChanged(const std::string& from, const std::string& to) {
    std::string src = ReadWhole(from);
    // An empty source is reported as unreadable too.
    if (src.empty()) {
        std::fprintf(stderr, "vm_assetgen: cannot read %s\n", from.c_str());
        return -1;
    }
    // Sizes are compared first, so the destination is read in full only when the sizes agree.
    if (fs::exists(to) && fs::file_size(to) == src.size() && ReadWhole(to) == src) return 0;
    std::error_code ec;
    // An error here is ignored because it surfaces as the write failure below.
    fs::create_directories(fs::path(to).parent_path(), ec);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(src.data(), std::streamsize(src.size()));
    if (!out) {
        std::fprintf(stderr, "vm_assetgen: cannot write %s\n", to.c_str());
        return -1;
    }
    return 0;
}

// Starts `jobs` copies of this program, each drawing one share of the items.
int RunShards(int argc, char** argv, int jobs) {
    std::vector<pid_t> kids;
    for (int k = 0; k < jobs; ++k) {
        pid_t pid = fork();
        if (pid < 0) {
            std::perror("vm_assetgen: fork");
            return -1;
        }
        if (pid == 0) {
            // Each child re-runs this program with the original arguments plus --shard k/jobs. It
            // then parses the options, loads the catalog and card set itself, and draws the items
            // whose index modulo jobs equals k.
            std::vector<std::string> args(argv, argv + argc);
            args.push_back("--shard");
            args.push_back(std::to_string(k) + "/" + std::to_string(jobs));
            std::vector<char*> cargs;
            for (std::string& s : args) cargs.push_back(s.data());
            cargs.push_back(nullptr);
            // /proc/self/exe is the running executable on Linux, so the children run this same
            // build.
            execv("/proc/self/exe", cargs.data());
            std::perror("vm_assetgen: exec");
            // _exit leaves the parent's stdio buffers and exit handlers, copied into the child,
            // untouched.
            _exit(127);
        }
        kids.push_back(pid);
    }
    int rc = 0;
    // Every child is waited for, even after one has failed. Any abnormal or non-zero exit makes
    // the result -1.
    for (pid_t pid : kids) {
        int status = 0;
        if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = -1;
    }
    return rc;
}

// Draws this process's share of the items and writes each PNG with a key file under the hidden
// .keys tree. It tries all items and returns -1 if any one failed.
int DrawShard(const Options& o, const std::vector<CatalogItem>& items, const CardSet& cards) {
    plat::SetLogEnabled(true);
    plat::InitOptions io;
    io.softwareCanvas = true;
    // The window canvas stays tiny because each item is drawn on its own screen of its own size.
    io.width = 16;
    io.height = 16;
    if (plat::Init(io) != 0) {
        std::fprintf(stderr, "vm_assetgen: cannot start the drawing canvas\n");
        return -1;
    }
    if (LoadFonts(o.fontRound, o.fontGothic) != 0) {
        std::fprintf(stderr, "vm_assetgen: cannot load the fonts %s and %s\n", o.fontRound.c_str(), o.fontGothic.c_str());
        plat::End();
        return -1;
    }
    // The hash of the running executable serves as the generator version. Any rebuild changes
    // every key and so redraws every picture.
    const std::string self = ReadWhole("/proc/self/exe");
    const std::uint64_t version = Fnv64(self);
    PaintContext ctx;
    ctx.cards = &cards;
    const PainterTable& painters = Painters();
    int drawn = 0, kept = 0, failed = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Without --shard, shard is -1 and shards is 1, so max(0, -1) is 0 and every index passes.
        // With 1/3, indices 1, 4, 7 and so on are drawn.
        if (int(i % std::size_t(o.shards)) != std::max(0, o.shard)) continue;
        const CatalogItem& it = items[i];
        if (!Selected(o, it.path)) continue;
        auto p = painters.find(it.style);
        if (p == painters.end()) {
            std::fprintf(stderr, "vm_assetgen: catalog line %d: unknown style '%s' (%s)\n", it.line, it.style.c_str(),
                         it.path.c_str());
            ++failed;
            continue;
        }
        const std::string outPath = o.out + "/" + it.path;
        const std::string keyPath = o.out + "/.keys/" + it.path + ".key";
        // The key hashes the catalog row text, the item number and the extra inputs, chained onto
        // the version. For example, a card picture whose master row changes gets a new ItemInputs
        // string and so a new key.
        const std::string key = Hex64(Fnv64(it.rowText + "#" + std::to_string(it.number) + "#" + ItemInputs(it, ctx), version));
        // An item is kept only when its PNG exists and the stored key matches. A missing key file
        // reads as empty and never matches.
        if (!o.force && fs::exists(outPath) && ReadWhole(keyPath) == key) {
            ++kept;
            continue;
        }
        std::error_code ec;
        fs::create_directories(fs::path(outPath).parent_path(), ec);
        fs::create_directories(fs::path(keyPath).parent_path(), ec);
        // The third flag is true here, unlike on the sheet and composite screens. Together with
        // the clear below, this gives the painter its canvas of the item's size.
        const int screen = plat::MakeScreen(it.width, it.height, true);
        if (screen <= 0 || plat::SetDrawScreen(screen) != 0) {
            std::fprintf(stderr, "vm_assetgen: cannot make a %dx%d canvas for %s\n", it.width, it.height, it.path.c_str());
            ++failed;
            continue;
        }
        // Clip, brightness and blend are reset before each painter, so state left by one item does
        // not carry into the next.
        plat::ClearDrawScreen();
        NoClip();
        plat::SetDrawBright(255, 255, 255);
        plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
        p->second(it, ctx);
        // Any draw area or blend mode left by the painter is undone before saving.
        plat::ResetDrawArea();
        plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
        const int rc = plat::SaveDrawScreenToPNG(0, 0, it.width, it.height, outPath, true);
        // The draw target is moved off the screen before the screen is deleted.
        plat::SetDrawScreen(plat::kBackBuffer);
        plat::DeleteGraph(screen);
        if (rc != 0) {
            std::fprintf(stderr, "vm_assetgen: cannot save %s\n", outPath.c_str());
            ++failed;
            continue;
        }
        // The key is written only after the PNG is saved. An item that failed to save keeps no
        // fresh key and is drawn again next run.
        std::ofstream(keyPath, std::ios::binary | std::ios::trunc) << key;
        ++drawn;
    }
    plat::End();
    std::printf("vm_assetgen: shard %d: %d drawn, %d unchanged, %d failed\n", std::max(0, o.shard), drawn, kept, failed);
    return failed ? -1 : 0;
}

// Contact sheet of the drawn pictures matching --only, on a checkered ground,
// small pictures magnified: a quick look at many pictures at once.
int DrawSheet(const Options& o, const std::vector<CatalogItem>& items, const std::string& sheetPath, double zoom) {
    plat::InitOptions io;
    io.softwareCanvas = true;
    if (plat::Init(io) != 0 || LoadFonts(o.fontRound, o.fontGothic) != 0) return -1;
    struct Placed {
        int handle, x, y, w, h;
        std::string name;
    };
    std::vector<Placed> placed;
    const int sheetW = 1280;
    int x = 8, y = 8, rowH = 0;
    for (const CatalogItem& it : items) {
        if (!Selected(o, it.path)) continue;
        // Pictures are read from the output tree. An item that has not been drawn fails to load
        // and is left off the sheet.
        int h = plat::LoadGraph("/" + fs::absolute(o.out + "/" + it.path).relative_path().string());
        if (h <= 0) continue;
        // Automatic zoom triples a picture whose longest side is under 40 px and doubles it under
        // 100 px. For example, a 32x24 icon appears at 96x72.
        double z = zoom > 0 ? zoom : (std::max(it.width, it.height) < 40 ? 3.0 : std::max(it.width, it.height) < 100 ? 2.0 : 1.0);
        int w = int(it.width * z), hh = int(it.height * z);
        // A picture wider than 1264 px is shrunk to fit, keeping its aspect. For example, 2000x500
        // becomes 1264x316.
        if (w > sheetW - 16) {
            double k = double(sheetW - 16) / w;
            w = int(w * k), hh = int(hh * k);
        }
        // A new row starts 22 px below the tallest picture of the row, leaving room for the name
        // labels.
        if (x + w > sheetW - 8) x = 8, y += rowH + 22, rowH = 0;
        placed.push_back({h, x, y, w, hh, fs::path(it.path).filename().string()});
        // Each slot is at least 60 px wide, so short pictures still leave room for their names.
        x += std::max(w, 60) + 10;
        rowH = std::max(rowH, hh);
    }
    // The height is capped at 8000 px, so rows below the cap fall outside the saved image.
    const int sheetH = std::min(8000, y + rowH + 30);
    const int screen = plat::MakeScreen(sheetW, sheetH, false);
    plat::SetDrawScreen(screen);
    // The ground is a checkerboard of 16 px squares in two greys. The parity of (cx+cy)/16
    // alternates from square to square.
    for (int cy = 0; cy < sheetH; cy += 16)
        for (int cx = 0; cx < sheetW; cx += 16)
            plat::DrawBox(cx, cy, cx + 16, cy + 16, ((cx + cy) / 16) % 2 ? plat::GetColor(70, 74, 84) : plat::GetColor(92, 96, 108), true);
    TextStyle st;
    st.size = 12;
    st.color = pal::kWhite;
    st.edge = pal::kBlack;
    plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
    for (const Placed& p : placed) {
        plat::DrawExtendGraph(p.x, p.y, p.x + p.w, p.y + p.h, p.handle, true);
        Text(p.x, p.y + p.h + 2, p.name, st, kLeft);
    }
    int rc = plat::SaveDrawScreenToPNG(0, 0, sheetW, sheetH, sheetPath, false);
    plat::End();
    std::printf("vm_assetgen: sheet of %zu pictures: %s\n", placed.size(), sheetPath.c_str());
    return rc;
}

// A mock screen of 1024 x 600 from drawn pictures, to judge them in place:
// "path@x,y" centres a picture on (x, y), "path@x,y,tl" puts its top-left
// corner there, "path@x1,y1,x2,y2" stretches it; specs separated by ";".
// Flags after the position, each its own field: "m" mirrored, "s0.75" scale,
// "a128" alpha, "add" additive, "cy10:70" clipped to the rows 10..70.
int DrawComposite(const Options& o, const std::string& outPath, const std::string& specs) {
    plat::InitOptions io;
    io.softwareCanvas = true;
    if (plat::Init(io) != 0) return -1;
    const int screen = plat::MakeScreen(1024, 600, false);
    plat::SetDrawScreen(screen);
    plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
    int rc = 0;
    for (const std::string& item : SplitOn(specs, ';')) {
        const std::size_t at = item.find('@');
        // An empty spec, such as one from a trailing ";", or a spec without "@" is skipped
        // silently.
        if (item.empty() || at == std::string::npos) continue;
        const std::string file = fs::absolute(o.out + "/" + item.substr(0, at)).string();
        const int h = plat::LoadGraph(file);
        if (h <= 0) {
            std::fprintf(stderr, "vm_assetgen: cannot load %s\n", file.c_str());
            rc = -1;
            continue;
        }
        std::vector<std::string> n = SplitOn(item.substr(at + 1), ',');
        bool mirrored = false, topLeft = false, additive = false;
        int clipTop = -1, clipBottom = -1;
        double scale = 1.0;
        int alpha = 255;
        std::vector<int> pos;
        for (const std::string& f : n) {
            // "add" must be tested before the "a" alpha prefix, or it would parse as alpha
            // atoi("dd") = 0. Any field that is not a flag is read as a number. For example,
            // "p@100,50,tl,s0.5" gives pos {100,50}, top-left placement and half scale.
            if (f == "m") mirrored = true;
            else if (f == "tl") topLeft = true;
            else if (f == "add") additive = true;
            else if (f.rfind("cy", 0) == 0) std::sscanf(f.c_str() + 2, "%d:%d", &clipTop, &clipBottom);
            else if (!f.empty() && f[0] == 's') scale = std::atof(f.c_str() + 1);
            else if (!f.empty() && f[0] == 'a') alpha = std::atoi(f.c_str() + 1);
            else pos.push_back(std::atoi(f.c_str()));
        }
        // alpha is passed as the blend parameter, so "a128" draws at half opacity.
        plat::SetDrawBlendMode(additive ? plat::kBlendAdd : plat::kBlendAlpha, alpha);
        // The clip spans the full width between the two rows and is set only when a cy field gave
        // a non-negative top.
        if (clipTop >= 0) plat::SetDrawArea(0, clipTop, 1024, clipBottom);
        int w = 0, hh = 0;
        plat::GetGraphSize(h, &w, &hh);
        // Four numbers stretch the picture to that box. Two or three numbers use the first two as
        // a position, and fewer draw nothing.
        if (pos.size() == 4) {
            plat::DrawExtendGraph(pos[0], pos[1], pos[2], pos[3], h, true);
        } else if (pos.size() >= 2) {
            // Top-left placement moves the centre by half the scaled size. For example, a 200x100
            // picture at 10,10 with s0.5 is centred on 60,35.
            if (topLeft) pos[0] += int(w * scale / 2), pos[1] += int(hh * scale / 2);
            plat::DrawRotaGraph(pos[0], pos[1], scale, 0.0, h, true, mirrored);
        }
        // The blend mode and draw area are restored after each spec, so its flags affect that one
        // picture only.
        plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
        plat::ResetDrawArea();
        plat::DeleteGraph(h);
    }
    if (plat::SaveDrawScreenToPNG(0, 0, 1024, 600, outPath, false) != 0) rc = -1;
    plat::End();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // A parse error exits with 2, distinct from the 1 used for load and draw failures.
    if (ParseArgs(argc, argv, &o) != 0) {
        Usage();
        return 2;
    }
    std::vector<CatalogItem> items;
    std::string error;
    if (LoadCatalog(o.catalog, &items, &error) != 0) {
        std::fprintf(stderr, "vm_assetgen: %s\n", error.c_str());
        return 1;
    }
    // --list needs only the catalog, which is why ParseArgs does not require the fonts for it.
    if (o.list) {
        for (const CatalogItem& it : items) std::printf("%s %dx%d %s\n", it.path.c_str(), it.width, it.height, it.style.c_str());
        return 0;
    }
    // Sheet and compose modes only read pictures that were already drawn. They return before the
    // card master is loaded and before any drawing, cleanup or font copy.
    if (!o.sheet.empty()) return DrawSheet(o, items, o.sheet, o.zoom) == 0 ? 0 : 1;
    if (!o.composeOut.empty()) return DrawComposite(o, o.composeOut, o.compose) == 0 ? 0 : 1;
    CardSet cards;
    std::string cardError;
    // Without --data, the card set stays empty.
    if (!o.data.empty() && cards.Load(o.data + "/CardDataMaster.csv", &cardError) != 0) {
        std::fprintf(stderr, "vm_assetgen: %s\n", cardError.c_str());
        return 1;
    }
    // Load can succeed and still report a problem in cardError. That problem is printed as a
    // warning and drawing goes on.
    if (!cardError.empty()) std::fprintf(stderr, "vm_assetgen: warning: %s\n", cardError.c_str());

    const auto start = std::chrono::steady_clock::now();
    int rc = 0;
    // Only a process without --shard and with more than one job forks. Children, and single-job
    // runs, draw directly.
    if (o.shard < 0 && o.jobs > 1) {
        rc = RunShards(argc, argv, o.jobs);
    } else {
        rc = DrawShard(o, items, cards);
    }
    // Children stop here, so the stale cleanup, font copies and stamp happen once, in the parent,
    // after all shards have finished.
    if (o.shard >= 0) return rc == 0 ? 0 : 1;

    // Pictures whose catalog row is gone leave the tree (and so the archives).
    {
        std::set<std::string> known;
        for (const CatalogItem& it : items) known.insert(it.path);
        std::error_code ec;
        std::vector<fs::path> stale;
        for (auto i = fs::recursive_directory_iterator(o.out, ec); i != fs::recursive_directory_iterator(); i.increment(ec)) {
            // A directory iteration error ends the scan early instead of failing the run.
            if (ec) break;
            const std::string name = i->path().filename().string();
            // Dot entries, such as the .keys tree, are neither descended into nor removed.
            if (!name.empty() && name[0] == '.') {
                if (i->is_directory()) i.disable_recursion_pending();
                continue;
            }
            // A PNG is stale when its path relative to the output, written with forward slashes,
            // is not a catalog path. Paths are collected first and removed afterwards, so the tree
            // does not change during iteration.
            if (i->is_regular_file() && i->path().extension() == ".png" &&
                !known.count(fs::relative(i->path(), o.out).generic_string()))
                stale.push_back(i->path());
        }
        for (const fs::path& p : stale) {
            fs::remove(p, ec);
            // The key file is removed too, so a later catalog row for the same path is drawn
            // afresh.
            fs::remove(fs::path(o.out) / ".keys" / (fs::relative(p, o.out).generic_string() + ".key"), ec);
            std::printf("vm_assetgen: removed %s (no longer in the catalog)\n", p.string().c_str());
        }
    }
    // Fonts of the archives, under the names the game registers.
    if (CopyIfChanged(o.fontGothic, o.out + "/Baggage/Font/ume-ugo4.ttf") != 0) rc = -1;
    // A failed copy of either font fails the run, and that also withholds the stamp.
    if (CopyIfChanged(o.fontRound, o.out + "/Baggage/Font/yasashisa.ttf") != 0) rc = -1;
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("vm_assetgen: %zu pictures in the catalog, %.1f s\n", items.size(), secs);
    // The stamp holds the catalog size and is rewritten only when every step succeeded.
    if (rc == 0 && !o.stamp.empty()) std::ofstream(o.stamp, std::ios::trunc) << items.size() << "\n";
    return rc == 0 ? 0 : 1;
}

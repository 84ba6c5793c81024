// Checks screenshots for the end-to-end tests.
//   vm_imagecheck FILE            prints "<width> <height> <distinct colours in a sample grid>"
//   vm_imagecheck FILE X Y W H    prints "<r> <g> <b> <distinct colours>" of the region
//                                 (X, Y)-(X + W, Y + H): the mean colour and the
//                                 distinct colours of every pixel in it
//   vm_imagecheck --diff A B      prints "<differing pixels> <largest channel difference> <x> <y> <w> <h>"
//                                 (the box around the differing pixels) of two pictures of one size
// Reads PNG or JPEG files.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <set>
#include <string>

#include "platform/Platform.h"

namespace {

bool ParseInt(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end != '\0' || v < 0 || v > 100000) return false;
    *out = static_cast<int>(v);
    return true;
}

int LoadAbsolute(const char* file) {
    std::string path = file;
    plat::ArchiveSettings archives;
    archives.searchDirs = {""};
    if (!path.empty() && path[0] == '/') {
        archives.searchDirs = {"/"};
        path = path.substr(1);
    }
    plat::SetArchiveSettings(archives);
    return plat::LoadGraph(path);
}

// Reads every pixel of a picture through an off-screen of its size.
std::vector<plat::Color> Pixels(int img, int w, int h) {
    const int screen = plat::MakeScreen(w, h, false);
    plat::SetDrawScreen(screen);
    plat::DrawGraph(0, 0, img, false);
    std::vector<plat::Color> out;
    out.reserve(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(plat::GetPixel(x, y));
    return out;
}

int Diff(const char* a, const char* b) {
    const int ia = LoadAbsolute(a), ib = LoadAbsolute(b);
    if (ia == 0 || ib == 0) {
        std::fprintf(stderr, "vm_imagecheck: cannot load %s\n", ia == 0 ? a : b);
        return 1;
    }
    int w = 0, h = 0, w2 = 0, h2 = 0;
    plat::GetGraphSize(ia, &w, &h);
    plat::GetGraphSize(ib, &w2, &h2);
    if (w != w2 || h != h2) {
        std::fprintf(stderr, "vm_imagecheck: %d x %d and %d x %d differ in size\n", w, h, w2, h2);
        return 1;
    }
    const std::vector<plat::Color> pa = Pixels(ia, w, h), pb = Pixels(ib, w, h);
    long long n = 0;
    int worst = 0, x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const plat::Color ca = pa[static_cast<std::size_t>(y) * w + x], cb = pb[static_cast<std::size_t>(y) * w + x];
            if (ca == cb) continue;
            ++n;
            for (int shift = 0; shift <= 16; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((ca >> shift) & 255) - static_cast<int>((cb >> shift) & 255)));
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    if (n == 0) x0 = y0 = 0;
    std::printf("%lld %d %d %d %d %d\n", n, worst, x0, y0, n ? x1 - x0 + 1 : 0, n ? y1 - y0 + 1 : 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--diff") {
        plat::InitOptions opt;
        opt.softwareCanvas = true;
        opt.headless = true;
        if (plat::Init(opt) != 0) return 3;
        const int rc = Diff(argv[2], argv[3]);
        plat::End();
        return rc;
    }
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: vm_imagecheck FILE [X Y W H]\n");
        return 2;
    }
    int rx = 0, ry = 0, rw = 0, rh = 0;
    if (argc == 6 && !(ParseInt(argv[2], &rx) && ParseInt(argv[3], &ry) && ParseInt(argv[4], &rw) &&
                       ParseInt(argv[5], &rh) && rw > 0 && rh > 0)) {
        std::fprintf(stderr, "vm_imagecheck: X Y W H must be numbers, W and H above 0\n");
        return 2;
    }
    plat::InitOptions opt;
    opt.softwareCanvas = true;
    opt.headless = true;
    if (plat::Init(opt) != 0) return 3;
    plat::ArchiveSettings archives;
    archives.searchDirs = {""};
    plat::SetArchiveSettings(archives);
    std::string path = argv[1];
    if (!path.empty() && path[0] == '/') {
        archives.searchDirs = {"/"};
        plat::SetArchiveSettings(archives);
        path = path.substr(1);
    }
    int img = plat::LoadGraph(path);
    if (img == 0) {
        std::fprintf(stderr, "vm_imagecheck: cannot load %s\n", argv[1]);
        return 1;
    }
    int w = 0, h = 0;
    plat::GetGraphSize(img, &w, &h);
    int screen = plat::MakeScreen(w, h, false);
    plat::SetDrawScreen(screen);
    plat::DrawGraph(0, 0, img, false);
    std::set<plat::Color> colours;
    if (argc == 2) {
        for (int y = 0; y < h; y += 8)
            for (int x = 0; x < w; x += 8) colours.insert(plat::GetPixel(x, y));
        std::printf("%d %d %zu\n", w, h, colours.size());
    } else {
        if (rx + rw > w || ry + rh > h) {
            std::fprintf(stderr, "vm_imagecheck: the region lies outside the %d x %d picture\n", w, h);
            plat::End();
            return 2;
        }
        long long r = 0, g = 0, b = 0;
        for (int y = ry; y < ry + rh; ++y)
            for (int x = rx; x < rx + rw; ++x) {
                const plat::Color c = plat::GetPixel(x, y);
                colours.insert(c);
                r += (c >> 16) & 0xFF;
                g += (c >> 8) & 0xFF;
                b += c & 0xFF;
            }
        const long long n = static_cast<long long>(rw) * rh;
        std::printf("%lld %lld %lld %zu\n", r / n, g / n, b / n, colours.size());
    }
    plat::End();
    return 0;
}

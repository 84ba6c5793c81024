// Checks screenshots for the end-to-end tests.
//   vm_imagecheck FILE            prints "<width> <height> <distinct colours in a sample grid>"
//   vm_imagecheck FILE X Y W H    prints "<r> <g> <b> <distinct colours>" of the region
//                                 (X, Y)-(X + W, Y + H): the mean colour and the
//                                 distinct colours of every pixel in it
// Reads PNG or JPEG files.
#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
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

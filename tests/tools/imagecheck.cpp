// Prints "<width> <height> <distinct colours in a sample grid>" of a PNG or
// JPEG file; used by the end-to-end tests to check screenshots.
#include <cstdio>
#include <set>
#include <string>

#include "platform/Platform.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vm_imagecheck FILE\n");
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
    for (int y = 0; y < h; y += 8)
        for (int x = 0; x < w; x += 8) colours.insert(plat::GetPixel(x, y));
    std::printf("%d %d %zu\n", w, h, colours.size());
    plat::End();
    return 0;
}

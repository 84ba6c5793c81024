// The campaign's own pictures: the kingdom map behind the top screen and the
// location captions of the story scenes, each with an emblem of its place.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/Motifs.h"
#include "tools/assetgen/Painters.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr RGBA kMapInk = Hex(0x5A4026);

// ---- the kingdom map ----------------------------------------------------------

void Mountain(double x, double baseY, double s) {
    const Pt top{x, baseY - s}, l{x - s * 0.9, baseY}, r{x + s * 0.9, baseY}, mid{x + s * 0.1, baseY};
    Fill(Path{l, top, mid}, Solid(Hex(0xB89870, 230)));
    Fill(Path{top, r, mid}, Solid(Hex(0x8A6A48, 230)));
    Fill(Path{top, {x - s * 0.28, baseY - s * 0.68}, {x - s * 0.05, baseY - s * 0.74}, {x + s * 0.3, baseY - s * 0.66}}, Solid(Hex(0xF8F2E4, 230)));
    Stroke(Path{l, top, r}, 1.5, Solid(WithAlpha(kMapInk, 200)), false);
}

void MapTree(double x, double baseY, double s) {
    Line(x, baseY, x, baseY - s * 0.5, std::max(1.0, s * 0.14), Hex(0x6A4A2A, 200));
    Fill(Ellipse(x, baseY - s * 0.75, s * 0.42, s * 0.46), Vertical(baseY - s * 1.2, Hex(0x7AA05A, 230), baseY - s * 0.3, Hex(0x4A7A3A, 230)), 2);
    Stroke(Ellipse(x, baseY - s * 0.75, s * 0.42, s * 0.46), 1, Solid(WithAlpha(Hex(0x3A5A2A), 160)));
}

void MapTown(double x, double y, double s) {
    for (int k = -1; k <= 1; ++k) {
        const double hx = x + k * s * 0.55, by = y + std::abs(k) * s * 0.12;
        Fill(RectPath(hx - s * 0.22, by - s * 0.3, s * 0.44, s * 0.3), Solid(Hex(0xE8D8B8, 240)), 1, true);
        Fill(Path{{hx - s * 0.3, by - s * 0.28}, {hx, by - s * 0.58}, {hx + s * 0.3, by - s * 0.28}}, Solid(Hex(0xA8483A, 240)));
        Stroke(RectPath(hx - s * 0.22, by - s * 0.3, s * 0.44, s * 0.3), 1, Solid(WithAlpha(kMapInk, 200)));
    }
}

void MapCastle(double x, double baseY, double s) {
    const RGBA wall = Hex(0xD8C8A8), roof = Hex(0x3A5A9A);
    auto tower = [&](double tx, double tw, double th) {
        Fill(RectPath(tx - tw / 2, baseY - th, tw, th), Vertical(baseY - th, Lighten(wall, 0.2), baseY, Darken(wall, 0.2)), 1, true);
        Fill(Path{{tx - tw * 0.7, baseY - th}, {tx, baseY - th - tw * 1.4}, {tx + tw * 0.7, baseY - th}}, Solid(roof));
        Stroke(RectPath(tx - tw / 2, baseY - th, tw, th), 1, Solid(kMapInk));
    };
    Fill(RectPath(x - s * 0.9, baseY - s * 0.5, s * 1.8, s * 0.5), Vertical(baseY - s * 0.5, wall, baseY, Darken(wall, 0.2)), 1, true);
    Stroke(RectPath(x - s * 0.9, baseY - s * 0.5, s * 1.8, s * 0.5), 1, Solid(kMapInk));
    tower(x - s * 0.8, s * 0.3, s * 0.85);
    tower(x + s * 0.8, s * 0.3, s * 0.85);
    tower(x, s * 0.42, s * 1.3);
    Fill(RoundRect(x - s * 0.12, baseY - s * 0.32, s * 0.24, s * 0.32, s * 0.12), Solid(Hex(0x4A3020)), 1, true);
    const double tip = baseY - s * 1.3 - s * 0.42 * 1.4;
    Line(x, tip, x, tip - s * 0.35, 1.5, kMapInk);
    Fill(Path{{x, tip - s * 0.35}, {x + s * 0.3, tip - s * 0.27}, {x, tip - s * 0.19}}, Solid(Hex(0xC83A3A)));
}

void Compass(double x, double y, double s) {
    Fill(Ellipse(x, y, s * 0.55, s * 0.55), Solid(Hex(0xF4EAD0, 120)));
    Stroke(Ellipse(x, y, s * 0.55, s * 0.55), 1.5, Solid(WithAlpha(kMapInk, 170)));
    Fill(Star(x, y, s * 0.75, s * 0.12, 4, kPi / 4), Solid(Hex(0xA88A5A, 200)));
    Fill(Star(x, y, s, s * 0.16, 4), Solid(WithAlpha(kMapInk, 220)));
    Fill(Path{{x, y - s}, {x + s * 0.16, y - s * 0.16}, {x - s * 0.16, y - s * 0.16}}, Solid(Hex(0xC83A3A)));
    TextStyle st;
    st.size = int(s * 0.32);
    st.bold = true;
    st.color = kMapInk;
    TextAt(x, y - s * 1.22, "N", st);
}

void PaintCampaignMap(const CatalogItem& it, const PaintContext&) {
    const double w = it.width, h = it.height;
    Rng rng(it.path);
    // parchment with fibres
    Fill(RectPath(0, 0, w, h), Radial(w / 2, h / 2, w * 0.62, Hex(0xF6EACC), Hex(0xCDB180)), 8, false);
    for (int i = 0; i < 900; ++i) {
        const double x = rng.Uniform(0, w), y = rng.Uniform(0, h);
        Line(x, y, x + rng.Uniform(4, 20), y + rng.Uniform(-2, 2), 1, RGBA{140, 110, 60, 18});
    }
    // the sea east of a wandering coast: filled strip by strip so that it
    // meets the coastline exactly
    std::vector<Pt> coast;
    const int n = 48;
    for (int k = 0; k <= n; ++k) {
        const double y = h * k / n;
        coast.push_back({w * 0.7 + std::sin(k * 0.42) * 34 + std::sin(k * 1.3) * 10 + rng.Uniform(-4, 4), y});
    }
    const RGBA seaNear = Hex(0x9EBCC8, 200), seaFar = Hex(0x6E96B0, 215);
    for (int k = 0; k < n; ++k)
        Quad(coast[std::size_t(k)], {w, coast[std::size_t(k)].y}, {w, coast[std::size_t(k) + 1].y}, coast[std::size_t(k) + 1], seaNear, seaFar,
             seaFar, seaNear);
    // shallows along the shore and the coastline itself
    Stroke(Translate(coast, 9, 0), 6, Solid(Hex(0xC4DAE0, 150)), false);
    Stroke(coast, 2.5, Solid(WithAlpha(kMapInk, 220)), false);
    for (int i = 0; i < 26; ++i) {
        const double y = rng.Uniform(40, h - 40);
        const double x = rng.Uniform(coast[std::size_t(std::clamp(int(y / h * n), 0, n))].x + 40, w - 40);
        Path wave;
        for (int k = 0; k <= 8; ++k) wave.push_back({x + k * 3.0, y + std::sin(k * kPi / 4) * 2.5});
        Stroke(wave, 1.2, Solid(Hex(0xF4F8FA, 150)), false);
    }
    Ship(w * 0.86, h * 0.3, 46);
    Compass(w * 0.9, h * 0.74, 52);
    // a river from the mountains to the sea, and the roads from the capital
    const Pt capital{w * 0.3, h * 0.5};
    Path river;
    for (int k = 0; k <= 30; ++k) {
        const double t = k / 30.0;
        river.push_back({w * 0.4 + t * (coast[30].x - w * 0.4) + std::sin(t * 9) * 18, h * 0.2 + t * (h * 0.625 - h * 0.2)});
    }
    Stroke(river, 4, Solid(Hex(0x7AA0C0, 200)), false);
    const Pt towns[] = {{w * 0.13, h * 0.76}, {w * 0.46, h * 0.74}, {w * 0.6, h * 0.4}, {w * 0.12, h * 0.3}, {coast[36].x - 30, h * 0.78}};
    for (const Pt& t : towns) {
        const double len = std::hypot(t.x - capital.x, t.y - capital.y);
        for (double d = 24; d < len - 16; d += 14) {
            const double f = d / len, g = std::min(1.0, (d + 7) / len);
            Line(capital.x + (t.x - capital.x) * f, capital.y + (t.y - capital.y) * f, capital.x + (t.x - capital.x) * g,
                 capital.y + (t.y - capital.y) * g, 2, Hex(0x8A6A48, 170));
        }
    }
    // mountains in the north, drawn back to front
    std::vector<Pt> peaks;
    for (int k = 0; k < 16; ++k) peaks.push_back({rng.Uniform(w * 0.06, w * 0.6), rng.Uniform(h * 0.1, h * 0.3)});
    std::sort(peaks.begin(), peaks.end(), [](Pt a, Pt b) { return a.y < b.y; });
    for (const Pt& p : peaks) Mountain(p.x, p.y, rng.Uniform(26, 40));
    // forests in the south-west
    std::vector<Pt> trees;
    for (int c = 0; c < 4; ++c) {
        const Pt centre{rng.Uniform(w * 0.08, w * 0.55), rng.Uniform(h * 0.6, h * 0.9)};
        for (int k = 0; k < 9; ++k) trees.push_back({centre.x + rng.Uniform(-50, 50), centre.y + rng.Uniform(-22, 22)});
    }
    std::sort(trees.begin(), trees.end(), [](Pt a, Pt b) { return a.y < b.y; });
    for (const Pt& t : trees) MapTree(t.x, t.y, rng.Uniform(16, 22));
    for (const Pt& t : towns) MapTown(t.x, t.y, 20);
    MapCastle(capital.x, capital.y + 10, 34);
    // the map's border and a caption like the backgrounds'
    Stroke(RectPath(12, 12, w - 24, h - 24), 3, Solid(WithAlpha(kMapInk, 200)));
    Stroke(RectPath(19, 19, w - 38, h - 38), 1, Solid(WithAlpha(kMapInk, 150)));
    for (Pt c : {Pt{15.5, 15.5}, Pt{w - 15.5, 15.5}, Pt{15.5, h - 15.5}, Pt{w - 15.5, h - 15.5}})
        Fill(Star(c.x, c.y, 10, 3, 4), Solid(WithAlpha(kMapInk, 220)));
    const RGBA dark{60, 40, 20, 90}, clear{60, 40, 20, 0};
    const double m = 70;
    Quad({0, 0}, {w, 0}, {w, m}, {0, m}, dark, dark, clear, clear);
    Quad({0, h - m}, {w, h - m}, {w, h}, {0, h}, clear, clear, dark, dark);
    Quad({0, 0}, {m, 0}, {m, h}, {0, h}, dark, clear, clear, dark);
    Quad({w - m, 0}, {w, 0}, {w, h}, {w - m, h}, clear, dark, dark, clear);
    if (!it.label.empty()) {
        TextStyle st;
        st.size = 18;
        st.color = RGBA{255, 246, 220, 230};
        st.edge = RGBA{20, 16, 30, 255};
        const double tw = TextWidth(it.label, st) + 28;
        Fill(RoundRect(w - tw - 30, h - 56, tw, 26, 13), Solid(RGBA{40, 26, 12, 150}));
        Text(w - 44, h - 53, it.label, st, kRight);
    }
}

}  // namespace

void RegisterCampaignPainters(PainterTable& t) {
    t["campaignmap"] = PaintCampaignMap;
}

}  // namespace assetgen

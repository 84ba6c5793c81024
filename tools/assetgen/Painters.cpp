/*
 * Builds, on the first call, the table that maps each catalog style to its painter, by running the
 * painter families' registration functions in a fixed order. It also holds small helpers the
 * painters share: argument lookup with a fallback, a colour matte, a chained byte hash, and a
 * seeded generator built from text. The table is a function-local static, so every caller gets the
 * same map.
 */
#include "tools/assetgen/Painters.h"

#include "platform/Graphics.h"

namespace assetgen {

const PainterTable& Painters() {
    static const PainterTable table = [] {
        PainterTable t;
        RegisterUiPainters(t);
        RegisterIconPainters(t);
        RegisterDigitPainters(t);
        RegisterScenePainters(t);
        RegisterCardPainters(t);
        RegisterCampaignPainters(t);
        return t;
    }();
    return table;
}

std::string ItemInputs(const CatalogItem& item, const PaintContext& ctx) {
    if (item.style == "card" && ctx.cards) {
        CardInfo c = ctx.cards->ForImage(item.number);
        // A card whose master row is empty still yields a non-empty marker. Items of other styles,
        // or with no card set, yield an empty string.
        return c.row.empty() ? "fallback" : c.row;
    }
    return std::string();
}

const std::string& Arg(const CatalogItem& item, std::size_t i, const std::string& fallback) {
    return i < item.args.size() && !item.args[i].empty() ? item.args[i] : fallback;
}

void Matte(const CatalogItem& item, RGBA c) {
    // Additive drawing keeps the target's zero alpha and sets its colour.
    plat::ClearDrawScreen();
    plat::SetDrawBlendMode(plat::kBlendAdd, 255);
    plat::DrawBox(0, 0, item.width, item.height, plat::GetColor(c.r, c.g, c.b), true);
    plat::SetDrawBlendMode(plat::kBlendAlpha, 255);
}

std::uint64_t Fnv64(const std::string& s, std::uint64_t h) {
    for (unsigned char c : s) {
        // Each byte is XORed in and then multiplied. Passing a starting h chains a second string
        // onto an earlier hash, as the item keys do with the generator version.
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

Rng::Rng(const std::string& seedText) : s_(Fnv64(seedText)) {}

std::uint64_t Rng::Next() {
    // splitmix64
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace assetgen

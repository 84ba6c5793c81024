#pragma once
// Painters: one function per picture style of the catalog. A painter draws an
// item into the current draw screen, which is the item's size and fully
// transparent when the painter starts.
#include <cstdint>
#include <map>
#include <string>

#include "tools/assetgen/CardMaster.h"
#include "tools/assetgen/Catalog.h"
#include "tools/assetgen/Kit.h"

namespace assetgen {

struct PaintContext {
    const CardSet* cards = nullptr;
};

using PainterFn = void (*)(const CatalogItem& item, const PaintContext& ctx);
using PainterTable = std::map<std::string, PainterFn>;

// Each painter family registers its styles.
void RegisterUiPainters(PainterTable& t);
void RegisterIconPainters(PainterTable& t);
void RegisterDigitPainters(PainterTable& t);
void RegisterScenePainters(PainterTable& t);
void RegisterCardPainters(PainterTable& t);
void RegisterFigurePainters(PainterTable& t);
void RegisterCampaignPainters(PainterTable& t);

// The bust of princess n (1..7; 6 is the twin pair) in her own colours, hair
// and headwear, fitted into the square of side s centred on (cx, cy) and
// clipped to it: the card pictures use the same looks as the portraits.
void PrincessBust(double cx, double cy, double s, int n);
const PainterTable& Painters();

// Extra inputs of an item beyond its catalog row (the card master row of a
// card picture), so that the generator redraws it when they change.
std::string ItemInputs(const CatalogItem& item, const PaintContext& ctx);

// Helpers shared by the painter files.
const std::string& Arg(const CatalogItem& item, std::size_t i, const std::string& fallback);
// Fills the transparent canvas with colour c at zero opacity, so that the
// soft edges drawn over it blend towards c instead of black.
void Matte(const CatalogItem& item, RGBA c);

// A small deterministic random generator (same picture every build).
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    explicit Rng(const std::string& seedText);
    std::uint64_t Next();
    double Uniform(double lo = 0, double hi = 1) { return lo + (hi - lo) * double(Next() >> 11) / double(1ull << 53); }
    int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }

private:
    std::uint64_t s_;
};
std::uint64_t Fnv64(const std::string& s, std::uint64_t h = 1469598103934665603ull);

}  // namespace assetgen

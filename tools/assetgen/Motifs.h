#pragma once
// Small drawn motifs shared by icons, cards and scenes: coins, crowns, castles,
// swords, shields and the like. Sizes are in pixels around the given centre.
#include "tools/assetgen/Kit.h"

namespace assetgen {

void Coin(double cx, double cy, double r, bool symbol);
void Triangle(Pt a, Pt b, Pt c, const Paint& p, RGBA outline, double outlineWidth);
void Crown(double cx, double cy, double w, double h, RGBA top, RGBA bottom);
void Castle(double cx, double cy, double w, double h, RGBA c);
void Sword(double cx, double cy, double len, double angle, RGBA blade);
void Shield(double cx, double cy, double w, double h, RGBA face, RGBA rim);
void Scroll(double cx, double cy, double w, double h);
void Book(double cx, double cy, double w, double h, RGBA cover);
void Ship(double cx, double cy, double s);
void Drop(double cx, double cy, double s, RGBA c);
void Eye(double cx, double cy, double s, RGBA iris);
void Skull(double cx, double cy, double s);

}  // namespace assetgen

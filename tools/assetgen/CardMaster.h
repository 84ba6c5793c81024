#pragma once
// The card master as the picture generator sees it: for every card picture
// (image index 0..59) the card it shows. Read from the UTF-8 source of the
// card master when it exists; otherwise every picture shows its card id and
// identifier.
#include <map>
#include <string>

namespace assetgen {

constexpr int kCardPictures = 60;   // image indices 0..59; 0 is the card back

struct CardInfo {
    int id = 0;                     // card id 1..60, 0 for the card back
    std::string identifier;         // "B01_VILLAGE"
    std::string name;               // display name (identifier when unknown)
    std::string rules;              // rules text (column 2), may be empty
    unsigned type = 0;              // type bits
    int cost = -1;                  // -1 when unknown
    int points = 0;                 // succession points
    int coins = 0, draws = 0, links = 0, linkCost = 0;
    bool fromMaster = false;        // values come from a master row
    std::string row;                // the master row (change detection)
};

class CardSet {
public:
    // Reads the master; a missing file is not an error (fallback pictures).
    // Returns -1 only for a file that exists and cannot be read.
    int Load(const std::string& path, std::string* error);
    // The card shown by picture `image`.
    CardInfo ForImage(int image) const;
    bool HasMaster() const { return hasMaster_; }

private:
    std::map<int, CardInfo> byImage_;
    bool hasMaster_ = false;
};

// Type bits guessed from an identifier (for pictures without a master row).
unsigned TypeFromIdentifier(const std::string& identifier);

}  // namespace assetgen

/*
 * Keeps one map from card serial to screen place, emptied whenever the world's battle object
 * changes. PlaceOf makes a default off-screen entry on first use, FindPlace only looks, and
 * ForgetPlaces empties the map.
 */
#include "screen/CardPlaces.h"

#include <unordered_map>

#include "rules/Battle.h"
#include "rules/World.h"

namespace {

struct Places {
    const CBattle* battle = nullptr;   // the game the places belong to
    std::unordered_map<int, CardPlace> bySerial;
};

Places& Table() {
    static Places places;
    const CBattle* now = World().Battle.get();
    // Comparing the battle pointer is what makes each new game start with no places.
    if (places.battle != now) {
        places.bySerial.clear();
        places.battle = now;
    }
    return places;
}

}  // namespace

CardPlace& PlaceOf(const CCard& card) { return Table().bySerial[card.Serial]; }

const CardPlace* FindPlace(int serial) {
    const Places& p = Table();
    auto it = p.bySerial.find(serial);
    return it == p.bySerial.end() ? nullptr : &it->second;
}

void ForgetPlaces() { Table().bySerial.clear(); }

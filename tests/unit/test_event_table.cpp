// The event table describes each kind once: a walk over every row checks that
// what one column promises the others keep.
#include <gtest/gtest.h>

#include <set>

#include "rules/EventKinds.h"

namespace {

// The last Value index a relayed copy carries (-1: none).
int LastCarried(EvCarry c) {
    switch (c) {
        case EvCarry::None: return -1;
        case EvCarry::Text: return -1;
        case EvCarry::V0: return 0;
        case EvCarry::V01: return 1;
        case EvCarry::V: return 2;
        case EvCarry::All:
        case EvCarry::TextAll:
        case EvCarry::DefenceAnswer: return 31;
    }
    return -1;
}

bool CarriesText(EvCarry c) {
    return c == EvCarry::Text || c == EvCarry::TextAll || c == EvCarry::DefenceAnswer;
}

}  // namespace

TEST(EventTable, EveryRowKeepsWhatItsColumnsPromise) {
    std::set<int> ranks;
    for (const EventKindInfo& row : EventKindTable()) {
        SCOPED_TRACE(row.name);
        const bool local = (row.flags & EVFLAG::LOCAL_ONLY) != 0;
        // A record another machine may send names its seat where the relayed
        // copy still carries it, or the machines would check different seats.
        if (row.scope != EvScope::Local) {
            EXPECT_FALSE(local);
            if (row.seat >= 0) {
                EXPECT_LE(row.seat, LastCarried(row.carry)) << "the seat is not carried";
            } else if (row.seat == EVSEAT::TEXT_BYTE4) {
                EXPECT_TRUE(CarriesText(row.carry)) << "the byte list is not carried";
            }
        }
        // The turn engine's and the card effects' records are applied by one
        // function each; the card effects' in one order.
        const bool effect = row.applier == EvApplier::Effect && !local;
        const bool turn = row.applier == EvApplier::Battle && !local && row.kind != EVKIND::DEAL;
        EXPECT_EQ(row.apply != nullptr, effect || turn);
        EXPECT_EQ(row.applyRank > 0, effect);
        if (row.applyRank > 0) {
            EXPECT_TRUE(ranks.insert(row.applyRank).second) << "rank " << row.applyRank << " twice";
        }
        // A kind that travels has a way in and a way out.
        if (row.relayCode >= 0 && !(row.flags & EVFLAG::HOST_ORIGINATED)) {
            EXPECT_GE(row.arrivalKind, 0);
            EXPECT_EQ(FindEventKindByRelay(row.relayCode), &row);
        }
        if (row.arrivalKind >= 0) {
            EXPECT_EQ(FindEventKindByArrival(row.arrivalKind), &row);
        }
        // A kind that travels as a request says what its request may hold.
        if (row.relayCode >= 0) {
            EXPECT_TRUE(row.request.known);
            EXPECT_EQ(FindEventKindByRequest(row.relayCode), &row);
        }
    }
    // The apply order lists exactly the ranked rows, rank by rank.
    const auto order = EffectApplyOrder();
    ASSERT_EQ(order.size(), ranks.size());
    int last = 0;
    for (int kind : order) {
        const EventKindInfo* row = FindEventKind(kind);
        ASSERT_NE(row, nullptr);
        EXPECT_GT(row->applyRank, last);
        last = row->applyRank;
    }
}

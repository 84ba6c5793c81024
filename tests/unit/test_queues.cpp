// The four message queues: posting, taking the front, and per-frame ageing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/MessageQueue.h"

namespace {

void AgeMain(CMessageQueues& q, int frames) {
    for (int i = 0; i < frames; ++i) q.Age(kMainPair);
}

TEST(MessageQueues, OnlyTheFrontAgesAndTheNextStartsItsCountdown) {
    CMessageQueues q;
    q.Post(10, 1);
    q.Post(11, 1);
    AgeMain(q, 29);
    ASSERT_EQ(q.Queue(kMainQueue).size(), 2u);
    EXPECT_EQ(q.Queue(kMainQueue)[0].Lifetime, 1);
    EXPECT_EQ(q.Queue(kMainQueue)[1].Lifetime, 30);  // behind the front: untouched
    AgeMain(q, 1);
    ASSERT_EQ(q.Queue(kMainQueue).size(), 1u);
    EXPECT_EQ(q.Front(kMainQueue)->Kind, 11);
    EXPECT_EQ(q.Front(kMainQueue)->Lifetime, 30);
    AgeMain(q, 29);
    EXPECT_FALSE(q.Empty(kMainQueue));
    AgeMain(q, 1);
    EXPECT_TRUE(q.Empty(kMainQueue));
}

TEST(MessageQueues, PairsAgeSeparately) {
    CMessageQueues q;
    q.Post(5, 1, 0, 0, 2);
    q.PostView(130, 7);
    q.Age(kViewPair);
    q.Age(kViewPair);
    EXPECT_EQ(q.Front(kMainQueue)->Lifetime, 2);
    EXPECT_EQ(q.Front(kViewQueue)->Lifetime, 28);
    q.Age(kMainPair);
    q.Age(kMainPair);
    EXPECT_TRUE(q.Empty(kMainQueue));
}

TEST(MessageQueues, DelayedRecordIsReleasedWithLifetime30) {
    CMessageQueues q;
    q.Post(1, 1, 0, 0, evpack::kNeverExpires);  // a front that keeps the released record behind it
    q.PostDelayed(20, 4, 5, 10);
    q.PostDelayed(21, 6, 7, 3);
    AgeMain(q, 9);
    EXPECT_EQ(q.Queue(kMainQueue).size(), 1u);
    AgeMain(q, 1);
    ASSERT_EQ(q.Queue(kMainQueue).size(), 2u);
    const EvPack& r = q.Queue(kMainQueue)[1];
    EXPECT_EQ(r.Kind, 20);
    EXPECT_EQ(r.Value[0], 4);
    EXPECT_EQ(r.Value[1], 5);
    EXPECT_EQ(r.Value[2], -1);
    EXPECT_EQ(r.Lifetime, 30);
    // The second delayed record counted only from when it reached the front.
    AgeMain(q, 2);
    EXPECT_EQ(q.Queue(kMainQueue).size(), 2u);
    AgeMain(q, 1);
    ASSERT_EQ(q.Queue(kMainQueue).size(), 3u);
    EXPECT_EQ(q.Queue(kMainQueue)[2].Kind, 21);
}

TEST(MessageQueues, TakeValueOnlyLooksAtTheFront) {
    CMessageQueues q;
    q.Post(3, 0);
    q.Post(4, 9);
    EXPECT_EQ(q.TakeValue(kMainQueue, 4), 0);  // not the front
    EXPECT_EQ(q.Queue(kMainQueue).size(), 2u);
    EXPECT_EQ(q.TakeValue(kMainQueue, 3), 0);  // front taken, Value[0] is 0
    ASSERT_EQ(q.Queue(kMainQueue).size(), 1u);
    EXPECT_EQ(q.TakeValue(kMainQueue, 4, true), 9);  // peek
    EXPECT_EQ(q.Queue(kMainQueue).size(), 1u);
    EXPECT_EQ(q.TakeValue(kMainQueue, 4), 9);
    EXPECT_TRUE(q.Empty(kMainQueue));
    EXPECT_EQ(q.TakeValue(kMainQueue, 4), 0);  // empty queue
}

TEST(MessageQueues, KindsFrom139AreDropped) {
    CMessageQueues q;
    q.Post(139, 1);
    q.PostView(200, 1);
    q.PostDelayed(139, 1, 1, 1);
    EvPack r;
    r.Kind = 139;
    q.PostRecord(kViewDelayed, r);
    q.PostRecord(7, r);  // no such queue
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(q.Empty(i)) << i;
    q.Post(138, 1);
    EXPECT_TRUE(q.Contains(138));
    EXPECT_FALSE(q.Contains(139));
}

TEST(MessageQueues, TakeCopiesEverythingAfterTheKind) {
    CMessageQueues q;
    EvPack r;
    r.Kind = 25;
    r.Sender = 3;
    std::strcpy(r.Text, "abc");
    for (int i = 0; i < 32; ++i) r.Value[i] = i * 7;
    r.Lifetime = 77;
    q.PostRecord(kMainQueue, r);

    EvPack out;
    out.Kind = -5;
    EXPECT_FALSE(q.Take(kMainQueue, 24, &out));
    ASSERT_TRUE(q.Take(kMainQueue, 25, &out));
    EXPECT_TRUE(q.Empty(kMainQueue));
    EXPECT_EQ(out.Kind, -5);  // the kind is not part of the copy
    EXPECT_EQ(out.Sender, 3);
    EXPECT_STREQ(out.Text, "abc");
    EXPECT_EQ(std::memcmp(out.Value, r.Value, sizeof r.Value), 0);
    EXPECT_EQ(out.Lifetime, 77);
}

TEST(MessageQueues, ContainsAndClear) {
    CMessageQueues q;
    q.Post(1, 1);
    q.Post(2, 1);
    q.PostView(2, 1);
    EXPECT_TRUE(q.Contains(2));  // not only the front
    q.Clear(kMainQueue);
    EXPECT_FALSE(q.Contains(2));
    EXPECT_FALSE(q.Empty(kViewQueue));
}

// The queue is a ring that wraps and grows: the order, the front and the
// search for a kind must not notice where the ring starts or when it grew.
TEST(MessageQueues, OrderSurvivesWrappingAndGrowth) {
    CMessageQueues q;
    std::vector<int> expect;
    auto kinds = [&] {
        std::vector<int> k;
        for (const EvPack& r : q.Queue(kMainQueue)) k.push_back(r.Kind);
        return k;
    };
    for (int round = 0; round < 3; ++round) {   // the second and third rounds reuse the kept room
        expect.clear();
        for (int k = 1; k <= 12; ++k) q.Post(k);
        for (int k = 1; k <= 9; ++k) ASSERT_EQ(q.TakeValue(kMainQueue, k), 0) << k;   // the head moves on
        for (int k = 10; k <= 12; ++k) expect.push_back(k);
        for (int k = 20; k < 60; ++k) {   // wraps, then grows while wrapped
            q.Post(k, k * 2);
            expect.push_back(k);
        }
        ASSERT_EQ(kinds(), expect);
        ASSERT_EQ(q.Queue(kMainQueue).size(), expect.size());
        EXPECT_EQ(q.Queue(kMainQueue)[5].Kind, expect[5]);
        EXPECT_EQ(q.Queue(kMainQueue).back().Kind, 59);
        EXPECT_TRUE(q.Contains(59));
        EvPack out;
        ASSERT_TRUE(q.TakeFirst(kMainQueue, 33, &out));   // from the middle
        EXPECT_EQ(out.Value[0], 66);
        expect.erase(std::find(expect.begin(), expect.end(), 33));
        EXPECT_EQ(kinds(), expect);
        EXPECT_FALSE(q.Contains(33));
        EXPECT_EQ(q.Front(kMainQueue)->Kind, 10);
        q.Clear(kMainQueue);
        EXPECT_TRUE(q.Empty(kMainQueue));
        EXPECT_EQ(q.Front(kMainQueue), nullptr);
    }
}

}  // namespace

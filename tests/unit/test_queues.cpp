// The four message queues: posting, taking the front, and per-frame ageing.
#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace

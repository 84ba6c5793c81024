// Attacks and defence: the defence query through the host, each attack's
// resolution, the victims' forced choices and curse reveals, the defender's
// choice and its answer record, and the defence cards used as actions.
#include "test_cardfx_fixture.h"

using Attacks = CardFxFixture;

namespace {
// The serials listed in a defence answer record (text bytes 3 onward).
std::vector<int> AnswerSerials(const EvPack& rec) {
    const unsigned char* area = reinterpret_cast<const unsigned char*>(rec.Text);
    std::vector<int> out;
    for (int i = 3; i <= 223 && area[i] != 0; ++i) out.push_back(area[i]);
    return out;
}
}  // namespace

TEST_F(Attacks, DefenceQueryGoesThroughTheHost) {
    CBattle& b = Game(4);
    host->defence[2] = DEFENCE::WALL1;
    host->defence[3] = DEFENCE::TALISMAN;
    int answers[5];
    EXPECT_EQ(CCardEffect(P(1)).DefenceQuery(4, CARDID::A03_BEAST, answers), 0);
    const auto q = host->Sent(66);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].Value[0], 1);
    EXPECT_EQ(q[0].Value[1], 4);
    EXPECT_EQ(q[0].Value[2], CARDID::A03_BEAST);
    EXPECT_EQ(answers[0], 0);
    EXPECT_EQ(answers[1], 0);
    EXPECT_EQ(answers[2], DEFENCE::WALL1);
    EXPECT_EQ(answers[3], DEFENCE::TALISMAN);
    // No result: the wait keeps the turn clock still, then gives up with every answer 0.
    host->answerDefence = false;
    frameBudget = 3;
    b.TurnTime = 100;
    EXPECT_EQ(CCardEffect(P(1)).DefenceQuery(0, CARDID::A01_SCOUT, answers), -1);
    EXPECT_EQ(answers[2], 0);
    EXPECT_EQ(b.TurnTime, 104);
    EXPECT_EQ(b.IdleTime, CBattle::kIdleTime);
    EXPECT_EQ(ui().LastText, "イベントの伝達に失敗しました。\n通信が切断されています。");
}

TEST_F(Attacks, EveryAttackFirstGivesTheBonusCoins) {
    CBattle& b = Game(2);
    P(1)->Bonus[1] = 2;
    Run(1, CARDID::A02_BUYOUT);
    EXPECT_EQ(b.Coins, 2);
    EXPECT_EQ(P(1)->Ability, ABILITY::BUYOUT);
}

TEST_F(Attacks, ScoutShowsEveryTopCardTheUserIncluded) {
    Game(3);
    const CardPtr own = Add(P(1)->Deck, 21);
    Add(P(2)->Deck, 23);
    const CardPtr third = Add(P(3)->Deck, 24);
    host->defence[2] = DEFENCE::WALL2;
    Answer({1});   // the user's own card stays
    Answer({0});   // player 3's goes
    Run(1, CARDID::A01_SCOUT);
    EXPECT_TRUE(AskedHas("DScout: P1(あなた)"));
    EXPECT_TRUE(AskedHas("DScout: P3"));
    EXPECT_TRUE(ShownHas("P2は攻撃を防ぎました\n\n"));
    EXPECT_EQ(P(1)->Deck.back()->Serial, own->Serial);
    EXPECT_TRUE(own->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(P(2)->Deck.size(), 1u);
    EXPECT_EQ(Serials(P(3)->Discard), (std::vector<int>{third->Serial}));
}

TEST_F(Attacks, ForcedDiscardsAndTheAttackersWait) {
    Game(4);
    Card(25, CARDTYPE::ACTION, 5);
    Put(P(2)->Hand, 8, 4);                  // four cards: passes
    Put(P(3)->Hand, 8, 4);
    const CardPtr dear = Add(P(3)->Hand, 25);
    Put(P(4)->Hand, 21, 5);                 // five cards, none of cost 5: asked all the same
    Run(1, CARDID::A03_BEAST);
    EXPECT_TRUE(ShownHas("P2は攻撃をやり過ごしました"));
    const auto asked = host->Sent(68);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Value[0], 3);
    EXPECT_EQ(asked[0].Value[1], FORCED::COST5);
    EXPECT_EQ(asked[1].Value[0], 4);
    EXPECT_EQ(Serials(P(3)->Discard), (std::vector<int>{dear->Serial}));
    EXPECT_EQ(Front(), nullptr);   // both choice-done answers were taken
    // The soldier: walls block, territories are asked for.
    host->sent.clear();
    host->defence[4] = DEFENCE::WALL1;
    Put(P(3)->Hand, 8, 1);
    Run(1, CARDID::A04_SOLDIER);
    EXPECT_TRUE(ShownHas("P4は攻撃を防ぎました\n\n"));
    ASSERT_EQ(host->Sent(68).size(), 1u);
    EXPECT_EQ(host->Sent(68)[0].Value[1], FORCED::TERRITORY);
    EXPECT_EQ(Ids(P(3)->Discard), (std::vector<int>{25, 8}));
    // The samurai removes a card of cost 4 or 5 from the game.
    Card(23, CARDTYPE::ACTION, 4);
    const CardPtr four = Add(P(3)->Hand, 23);
    Put(P(3)->Hand, 8, 1);
    Run(1, CARDID::A10_SAMURAI);
    EXPECT_EQ(P(3)->Exiled.back()->Serial, four->Serial);
    EXPECT_TRUE(four->Status & CARDSTATUS::REMOVED);
}

TEST_F(Attacks, AHumanVictimWhoBecomesACpuIsAskedAgain) {
    Game(2);
    Put(P(2)->Hand, 21, 5);
    host->answerForced = false;
    ui().OnFrame = [this] {
        if (--frameBudget < 0) return false;
        if (frameBudget == 45) {
            P(2)->IsCPU = 1;   // replaced by a computer player while awaited
            host->answerForced = true;
        }
        CCardEffect::Update();
        return true;
    };
    Run(1, CARDID::A03_BEAST);
    EXPECT_EQ(host->Sent(68).size(), 2u);
    EXPECT_EQ(Front(), nullptr);
}

TEST_F(Attacks, CharmerRevealsDiscardsAndGainsACharmedCard) {
    Game(4);
    Add(P(2)->Deck, 21);                    // second
    Add(P(2)->Deck, 8);                     // first: a territory
    Add(P(3)->Deck, 15);                    // a curse on top: revealed only
    Add(P(4)->Deck, 9);                     // second: a territory
    const CardPtr first4 = Add(P(4)->Deck, 23);
    Fill(0, 21, 2);
    Fill(1, 23, 2);
    Fill(2, 24, 2);
    Answer({1});
    Run(1, CARDID::A05_CHARMER);
    EXPECT_EQ(Ids(P(2)->Discard), (std::vector<int>{21}));
    EXPECT_EQ(Ids(P(2)->Deck), (std::vector<int>{8}));
    EXPECT_TRUE(P(3)->Discard.empty());
    EXPECT_TRUE(P(3)->Deck.back()->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(Serials(P(4)->Discard), (std::vector<int>{first4->Serial}));
    EXPECT_TRUE(AskedHas("Market: 獲得するカードを選んでください...\n（以下のもの限定・右クリックでキャンセル）\n\n"));
    EXPECT_EQ(Ids(P(1)->Discard), (std::vector<int>{23}));
    // Only territories and curses: nothing charmed. A talisman blocks.
    host->defence[2] = DEFENCE::TALISMAN;
    Add(P(4)->Deck, 15);
    Run(1, CARDID::A05_CHARMER);
    EXPECT_TRUE(ShownHas("P2は攻撃を防ぎました\n\n"));
    EXPECT_TRUE(ShownHas("何も魅了できませんでした。"));
}

TEST_F(Attacks, GuardsmanRevealsThreeMinusTheWalls) {
    Game(4);
    std::vector<CardPtr> two;
    for (int i = 0; i < 4; ++i) two.push_back(Add(P(2)->Deck, 21 + i));
    Put(P(3)->Deck, 23, 3);
    Put(P(4)->Deck, 24, 3);
    host->defence[2] = DEFENCE::WALL1 | DEFENCE::TALISMAN;   // 0x41 reduces nothing
    host->defence[3] = DEFENCE::WALL2;                       // two walls: one card
    host->defence[4] = DEFENCE::WALL3;                       // three walls: blocked
    Answer({1});
    Run(1, CARDID::A06_GUARDSMAN);
    // Player 2: the second card from the top stays, on top.
    EXPECT_EQ(Serials(P(2)->Deck), (std::vector<int>{two[0]->Serial, two[2]->Serial}));
    EXPECT_EQ(Serials(P(2)->Discard), (std::vector<int>{two[1]->Serial, two[3]->Serial}));
    EXPECT_TRUE(AskedHas("DGuardsman: P3"));
    EXPECT_EQ(P(3)->Deck.size(), 3u);
    EXPECT_TRUE(P(3)->Discard.empty());
    EXPECT_TRUE(ShownHas("P4は攻撃を防ぎました\n\n"));
    // A known top card: the attack passes.
    Run(1, CARDID::A06_GUARDSMAN);
    EXPECT_TRUE(ShownHas("P3は攻撃をやり過ごしました"));
}

TEST_F(Attacks, CurserPutsKnownCursesUnderTheDecks) {
    CBattle& b = Game(4);
    Put(b.CursePile.Cards, 15, 4);
    Add(P(1)->Hand, 8);
    Run(1, CARDID::A07_CURSER);
    EXPECT_TRUE(StripHas("コスト[2]以上のカードがありませんでした..."));
    EXPECT_EQ(host->Sent(66).size(), 1u);   // the query is still sent
    EXPECT_EQ(b.Links, 0);                  // one more link
    EXPECT_EQ(b.CursePile.Cards.size(), 4u);
    const CardPtr purged = Add(P(1)->Hand, 21);
    const CardPtr known = Add(P(2)->Deck, 15);
    known->Status |= CARDSTATUS::KNOWN;
    host->defence[3] = DEFENCE::TALISMAN;
    Answer({purged->Serial});
    Run(1, CARDID::A07_CURSER);
    EXPECT_EQ(Serials(P(1)->Exiled), (std::vector<int>{purged->Serial}));
    EXPECT_TRUE(ShownHas("P2は攻撃をやりすごしました"));
    EXPECT_TRUE(ShownHas("P3は攻撃を防ぎました\n\n"));
    ASSERT_EQ(P(4)->Deck.size(), 1u);
    EXPECT_EQ(P(4)->Deck.front()->Id, 15);
    EXPECT_TRUE(P(4)->Deck.front()->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(P(2)->Deck.size(), 1u);
    EXPECT_TRUE(P(3)->Deck.empty());
}

TEST_F(Attacks, CurserPurgeAlternative) {
    CBattle& b = Game(3);
    Put(b.CursePile.Cards, 15, 1);
    // The last link: no question, the purge effect.
    b.Links = 0;
    CardPtr curser = Add(P(1)->Used, CARDID::A07_CURSER);
    ui().PurgeChoice = false;
    EXPECT_EQ(P(1)->UseCard(false, curser), 0);
    Settle();
    EXPECT_EQ(Serials(P(1)->Exiled), (std::vector<int>{curser->Serial}));
    EXPECT_TRUE(P(1)->Used.empty());
    EXPECT_TRUE(host->Sent(66).empty());   // no defence query
    EXPECT_EQ(Ids(P(2)->Discard), (std::vector<int>{15}));
    EXPECT_TRUE(StripHas("P3は「呪い」を免れました..."));
    // With links left and the purge chosen: the same, and the curse pile is empty.
    b.Links = 1;
    ui().PurgeChoice = true;
    curser = Add(P(1)->Used, CARDID::A07_CURSER);
    P(1)->UseCard(false, curser);
    Settle();
    EXPECT_TRUE(StripHas("呪いがありませんでした..."));
    EXPECT_EQ(P(1)->Exiled.size(), 2u);
}

TEST_F(Attacks, ArcherDiscardsMarketCardsAndHidesBasicOnes) {
    CBattle& b = Game(4);
    const CardPtr village = Add(P(2)->Deck, 8);
    const CardPtr market = Add(P(3)->Deck, 23);
    Add(P(4)->Deck, 24);
    host->defence[4] = DEFENCE::WALL1;
    Run(1, CARDID::A08_ARCHER);
    EXPECT_EQ(P(2)->Deck.back()->Serial, village->Serial);
    EXPECT_FALSE(village->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(Serials(P(3)->Discard), (std::vector<int>{market->Serial}));
    EXPECT_EQ(P(4)->Deck.size(), 1u);
    const auto reveal = host->Sent(RelayCodeOf(EVKIND::ARCHER_REVEAL));
    ASSERT_EQ(reveal.size(), 1u);
    EXPECT_EQ(reveal[0].Value[0], 8);
    EXPECT_EQ(reveal[0].Value[1], 1023);
    EXPECT_EQ(reveal[0].Value[2], 0);
    EXPECT_EQ(sjis::FromField(reveal[0].Text, sizeof reveal[0].Text), "P2,P3,P4");
    // One more coin for each later attack, not for the archer itself.
    EXPECT_EQ(b.Coins, 0);
    Run(1, CARDID::A02_BUYOUT);
    EXPECT_EQ(b.Coins, 1);
}

TEST_F(Attacks, MagikaCursesWhoDidNotRevealAndKeepsOneOfTwo) {
    CBattle& b = Game(3);
    Put(b.CursePile.Cards, 15, 2);
    host->curse[2] = 1;   // player 2 does not reveal
    host->curse[3] = 0;   // player 3 reveals
    const CardPtr under = Add(P(1)->Deck, 21);
    const CardPtr top = Add(P(1)->Deck, 23);
    Answer({1});
    Run(1, CARDID::A09_MAGIKA);
    EXPECT_EQ(host->Sent(59).size(), 2u);
    EXPECT_EQ(Ids(P(2)->Discard), (std::vector<int>{15}));
    EXPECT_TRUE(P(3)->Discard.empty());
    EXPECT_EQ(Serials(P(1)->Hand), (std::vector<int>{under->Serial}));
    EXPECT_EQ(Serials(P(1)->Discard), (std::vector<int>{top->Serial}));
    // An empty Deck and Discard.
    P(1)->Deck.clear();
    P(1)->Discard.clear();
    Run(1, CARDID::A09_MAGIKA);
    EXPECT_TRUE(StripHas("山札がありませんでした..."));
}

TEST_F(Attacks, VictimGivesUpAFittingCard) {
    CBattle& b = Game(2);
    CGamePlayer* me = P(1);
    Card(25, CARDTYPE::ACTION, 5);
    Add(me->Hand, 8);
    const CardPtr first = Add(me->Hand, 25);
    const CardPtr second = Add(me->Hand, 25);
    Queues().Post(EVKIND::FORCED_CHOICE_REQUEST, FORCED::COST5, 1, 0);
    Answer({second->Serial});
    CCardEffect::Update();
    EXPECT_TRUE(AskedHas("Hand: 捨て札にするコスト[5]以上の\nカードを選んでください..."));
    EXPECT_EQ(b.VictimTime, 1800);
    EXPECT_EQ(host->Sent(69).size(), 1u);
    Settle();
    EXPECT_EQ(Serials(me->Discard), (std::vector<int>{second->Serial}));
    EXPECT_EQ(Front(), nullptr);   // our own choice-done answer is not waited for here
    // The time runs out: the first fitting card.
    Queues().Post(EVKIND::FORCED_CHOICE_REQUEST, FORCED::REMOVE45, 1, 0);
    Answer({CHeadlessRulesUi::kTimeOut});
    CCardEffect::Update();
    Settle();
    EXPECT_EQ(me->Exiled.back()->Serial, first->Serial);
    EXPECT_TRUE(first->Status & CARDSTATUS::REMOVED);
    // Nothing fits: the whole Hand is shown, then the answer (which closes
    // the seat's question, so nothing of the victim's may follow it).
    Queues().Post(EVKIND::FORCED_CHOICE_REQUEST, FORCED::COST5, 1, 0);
    CCardEffect::Update();
    ASSERT_GE(Queues().Queue(kMainQueue).size(), 2u);
    EXPECT_EQ(Queues().Queue(kMainQueue)[0].Kind, EVKIND::REVEAL_HAND);
    EXPECT_EQ(Queues().Queue(kMainQueue)[1].Kind, EVKIND::FORCED_CHOICE_DONE);
    Settle();
    EXPECT_TRUE(me->Hand[0]->Status & CARDSTATUS::KNOWN);
}

TEST_F(Attacks, VictimRevealsACurseOrNot) {
    Game(2);
    CGamePlayer* me = P(1);
    auto ask = [] {
        Queues().Clear(kMainQueue);
        Queues().Post(EVKIND::CURSE_REQUEST, 0, -1, -1);
        CCardEffect::Update();
    };
    ask();   // no curse: not revealed, at once
    auto answers = host->Sent(60);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Value[1], 1);
    EXPECT_TRUE(ui().Asked.empty());
    const CardPtr curse = Add(me->Hand, 15);
    Answer({curse->Serial});
    ask();
    answers = host->Sent(60);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1].Value[1], 0);
    auto notice = host->Sent(RelayCodeOf(EVKIND::REVEAL_HAND_CARD));
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0].Value[1], 15);
    EXPECT_EQ(notice[0].Value[2], curse->Serial);
    // A curse in the Discard too: the notice names the curse without a picture.
    Add(me->Discard, 15);
    Answer({curse->Serial});
    ask();
    notice = host->Sent(RelayCodeOf(EVKIND::REVEAL_HAND_CARD));
    ASSERT_EQ(notice.size(), 2u);
    EXPECT_EQ(notice[1].Value[2], -1);
    // Declined.
    Answer({-1});
    ask();
    EXPECT_EQ(host->Sent(60).back().Value[1], 1);
}

TEST_F(Attacks, DefenderChoosesAndAnswers) {
    Game(2);
    CGamePlayer* me = P(1);
    const CardPtr wallA = Add(me->Hand, 43), wallB = Add(me->Hand, 43);
    const CardPtr talisman = Add(me->Hand, 45);
    const CardPtr hideout = Add(me->Hand, 44);
    const CardPtr action = Add(me->Hand, 21);
    CardPtr dep = Add(me->Dependency, 46);
    const CardPtr keptWall = Add(me->Exiled, 43);
    keptWall->Status |= CARDSTATUS::KEPT;
    dep->Keep = keptWall.get();
    dep = Add(me->Dependency, 46);
    const CardPtr keptQunoichi = Add(me->Exiled, 55);
    keptQunoichi->Status |= CARDSTATUS::KEPT;
    dep->Keep = keptQunoichi.get();
    Queues().Post(EVKIND::DEFENCE_QUERY, 0, CARDID::A01_SCOUT, 0);
    Answer({wallA->Serial, wallB->Serial, talisman->Serial, hideout->Serial, keptWall->Serial, keptQunoichi->Serial});
    Answer({action->Serial, wallA->Serial});   // the hideout's pick takes one wall along
    CCardEffect::Update();
    const auto sent = host->Sent(67);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Value[24], DEFENCE::WALL3 | DEFENCE::HIDEOUT | DEFENCE::TALISMAN | DEFENCE::QUNOICHI);
    EXPECT_EQ(sent[0].Value[25], 1);
    EXPECT_EQ(sent[0].Value[26], PILE::HAND);
    EXPECT_EQ(AnswerSerials(sent[0]), (std::vector<int>{wallB->Serial, hideout->Serial}));
    EXPECT_TRUE(Queues().Empty(kMainQueue) || Front()->Kind == 114);   // the answer is not posted here
    // Talisman and qunoichi on the Deck, then the hideout's pick on top of them; all known.
    std::vector<int> deck = Serials(me->Deck);
    EXPECT_EQ(deck, (std::vector<int>{talisman->Serial, keptQunoichi->Serial, wallA->Serial, action->Serial}));
    for (const auto& c : me->Deck) EXPECT_TRUE(c->Status & CARDSTATUS::KNOWN);
    EXPECT_EQ(me->Dependency[1]->Keep, nullptr);
    EXPECT_EQ(me->Dependency[0]->Keep, keptWall.get());   // a kept wall counts and stays
    EXPECT_EQ(Serials(me->Hand), (std::vector<int>{wallB->Serial, hideout->Serial}));
}

TEST_F(Attacks, DefenderWithoutCardsOrGone) {
    CBattle& b = Game(2);
    CGamePlayer* me = P(1);
    Add(me->Hand, 21);
    Queues().Post(EVKIND::DEFENCE_QUERY, 0, CARDID::A01_SCOUT, 0);
    CCardEffect::Update();
    EXPECT_TRUE(ui().Asked.empty());
    ASSERT_EQ(host->Sent(67).size(), 1u);
    EXPECT_EQ(host->Sent(67)[0].Value[24], 0);
    // A kept card that is neither a wall nor a qunoichi adds nothing.
    CardPtr dep = Add(me->Dependency, 46);
    const CardPtr keptTalisman = Add(me->Exiled, 45);
    keptTalisman->Status |= CARDSTATUS::KEPT;
    dep->Keep = keptTalisman.get();
    Queues().Post(EVKIND::DEFENCE_QUERY, 0, CARDID::A01_SCOUT, 0);
    Answer({keptTalisman->Serial});
    CCardEffect::Update();
    EXPECT_EQ(host->Sent(67).back().Value[24], 0);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(lastReport.rfind("モプシーが謎のバリアーを張りました。", 0), 0u);
    // A player who has left answers 0x100.
    me->InGame = 0;
    b.DropOutMode = 1;
    Queues().Clear(kMainQueue);
    Queues().Post(EVKIND::DEFENCE_QUERY, 0, CARDID::A01_SCOUT, 0);
    CCardEffect::Update();
    EXPECT_EQ(host->Sent(67).back().Value[24], DEFENCE::LEFT);
}

TEST_F(Attacks, StaleAnswersNeverBlockTheQueue) {
    Game(2);
    for (int kind : {EVKIND::FORCED_CHOICE_DONE, EVKIND::CURSE_ANSWER, EVKIND::DEFENCE_RESULT}) {
        Queues().Post(kind, 2, 0, -1, kHeldLifetime);
        Queues().Post(EVKIND::COIN, 1, 1, -1);
        CCardEffect::Update();
        CCardEffect::Update();
        EXPECT_EQ(Front(), nullptr) << kind;
    }
    EXPECT_EQ(B().Coins, 3);
}

TEST_F(Attacks, DefenceCardsUsedAsActions) {
    CBattle& b = Game(2);
    CGamePlayer* me = P(1);
    // Hideout: draws while the top card is known.
    Add(me->Deck, 21);
    for (int i = 0; i < 2; ++i) Add(me->Deck, 23)->Status |= CARDSTATUS::KNOWN;
    Run(1, CARDID::D02_HIDEOUT);
    EXPECT_EQ(Ids(me->Hand), (std::vector<int>{23, 23}));
    // Talisman: discard the toggled cards, a coin each.
    Answer({me->Hand[0]->Serial, me->Hand[1]->Serial});
    Run(1, CARDID::D03_TALISMAN);
    EXPECT_TRUE(me->Hand.empty());
    EXPECT_EQ(b.Coins, 2);
    // Qunoichi: copy a kept action card and run it from the keep.
    Run(1, CARDID::D04_QUNOICHI);
    EXPECT_TRUE(StripHas("キープに行動カードがありませんでした..."));
    CardPtr dep = Add(P(2)->Dependency, 46);
    const CardPtr kept = Add(P(2)->Exiled, 24);
    kept->Status |= CARDSTATUS::KEPT;
    dep->Keep = kept.get();
    const CardPtr qunoichi = Add(me->Used, 55);
    Answer({kept->Serial});
    CCardEffect(me).Defence(qunoichi);
    CCardEffect::Flush();
    EXPECT_EQ(qunoichi->State, kept->Type);
    ASSERT_NE(Front(), nullptr);
    EXPECT_EQ(Front()->Kind, EVKIND::USE_OTHER_CARD);
    EXPECT_EQ(Front()->Value[1], kept->Serial);
    EXPECT_EQ(Front()->Value[2], PILE::KEPT);
}

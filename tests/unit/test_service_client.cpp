// The matching-service client: request texts, reply parsing, the reading of
// replies into the save data, and the worker/poll protocol of the client.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <chrono>
#include <thread>

#include "app/SaveData.h"
#include "service/Endpoints.h"
#include "service/HttpTransport.h"
#include "service/MatchClient.h"
#include "service/NetMatchService.h"
#include "service/ReplyFormat.h"
#include "service/AddressCheck.h"
#include "service/UpdateCheck.h"
#include "util/Sjis.h"

using namespace svc;

namespace {

// Unreserved characters (letters, digits, '-', '_', '.', '~') pass through unchanged. Every other
// byte becomes %XX in uppercase hex, so a multibyte UTF-8 character yields one escape per byte.
// For example, "a&b" encodes to "a%26b".
TEST(ServicePercent, EncodesEverythingButUnreservedAndRoundTrips) {
    struct Case {
        std::string text, encoded;
    } cases[] = {
        {"plain-Text_1.~", "plain-Text_1.~"},
        {"a&b=c%d e+f", "a%26b%3Dc%25d%20e%2Bf"},
        {"ＡＢ名", "%EF%BC%A1%EF%BC%A2%E5%90%8D"},
        {"\n\r\t", "%0A%0D%09"},
        {"", ""},
    };
    // Each case is checked in both directions: the text must encode to the expected string, and
    // that string must decode back to the original text.
    for (const Case& c : cases) {
        EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;
        std::string back;
        ASSERT_TRUE(PercentDecode(c.encoded, &back));
        EXPECT_EQ(back, c.text);
    }
    std::string out;
    // Decoding fails on a '%' with fewer than two characters after it, or with a non-hex character
    // after it, including at the very end of the input.
    for (const char* bad : {"%", "%4", "a%zz", "%G0", "abc%"}) EXPECT_FALSE(PercentDecode(bad, &out)) << bad;
    // Decoding accepts lowercase hex and keeps '+' as a literal plus rather than a space. So
    // "a+b%2b" reads as "a+b+".
    ASSERT_TRUE(PercentDecode("a+b%2b", &out));
    EXPECT_EQ(out, "a+b+");
}

// A reply is a run of key=value lines, with a blank line ending each record. Values are
// percent-decoded, and CRLF line ends are accepted. Extra blank lines add no empty records.
TEST(ServiceReply, ParsesRecordsAndRefusesGarbage) {
    std::vector<ReplyMap> r;
    std::string error;
    ASSERT_TRUE(ParseReply("room_id=1\nname=A%26B\n\nroom_id=2\r\nname=%E5%90%8D\n\n\n", &r, &error));
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].at("name"), "A&B");
    EXPECT_EQ(r[1].at("room_id"), "2");
    EXPECT_EQ(r[1].at("name"), "名");
    // An empty body is a valid reply with zero records.
    ASSERT_TRUE(ParseReply("", &r, &error));
    EXPECT_TRUE(r.empty());
    // A last line without a newline still counts, and a key with nothing after '=' keeps an empty
    // value.
    ASSERT_TRUE(ParseReply("status=1\nempty=", &r, &error));
    EXPECT_EQ(r.at(0).at("empty"), "");

    // Both limits are tested one step past the edge. The body is kMaxReplyBytes + 1 bytes, and the
    // loop runs k from 0 through kMaxReplyRecords inclusive, which gives one record too many.
    const std::string huge(kMaxReplyBytes + 1, 'a');
    std::string many;
    for (std::size_t k = 0; k <= kMaxReplyRecords; ++k) many += "a=1\n\n";
    // Each body is refused: HTML, an empty key, a bad escape, a space in a key, bytes that are not
    // UTF-8, and the two oversize bodies.
    for (const std::string& bad : {std::string("<html>500</html>"), std::string("=value"), std::string("k=%zz"),
                                   std::string("ke y=1"), std::string("a=1\n\xff\xfe"), "k=" + huge, many}) {
        error.clear();
        EXPECT_FALSE(ParseReply(bad, &r, &error)) << bad.substr(0, 40);
        // The vector held records from the last successful parse, so this shows that a refused
        // reply clears the output instead of leaving stale records.
        EXPECT_TRUE(r.empty());
        EXPECT_FALSE(error.empty());
    }
}

// ToInt accepts only an optional minus sign followed by decimal digits that fit an int. 2147483647
// passes and 2147483648 fails.
TEST(ServiceReply, IntegersAreStrictDecimal) {
    int v = 0;
    for (auto [text, want] : {std::pair{"0", 0}, {"42", 42}, {"-7", -7}, {"2147483647", 2147483647}}) {
        ASSERT_TRUE(ToInt(text, &v)) << text;
        EXPECT_EQ(v, want);
    }
    // Leading or trailing spaces, a plus sign, hex, a decimal point, trailing letters, a lone
    // minus and the text "null" are all refused.
    for (const char* bad : {"", "-", "1.5", "12a", " 1", "1 ", "+1", "0x10", "2147483648", "99999999999", "null"})
        EXPECT_FALSE(ToInt(bad, &v)) << bad;
}

// Every endpoint's parameters, in order, values encoded.
TEST(ServiceEndpoints, ParameterStrings) {
    // All four player slots are always sent, so the zero ids still appear as player3=0 and
    // player4=0.
    const int ids[4] = {5, 9, 0, 0};
    PlayerResultRecord results[4];
    // Optional trailing parameters are left out when zero or empty: title in EditUserParams,
    // host_port in RoomEditParams and ng_match_id in MatchParams.
    struct Case {
        std::string got, want;
    } cases[] = {
        {CheckAccountParams("a&b@x.jp"), "account=a%26b%40x.jp"},
        {AddUserParams("名 前", "m=1@x", "p%ss&w"), "name=%E5%90%8D%20%E5%89%8D&account=m%3D1%40x&password=p%25ss%26w"},
        {LoginParams("m@x", "pw"), "account=m%40x&password=pw"},
        {EditUserParams("T", "n", "m", "p", ""), "access_token=T&name=n&account=m&password=p"},
        {EditUserParams("T", "n", "m", "p", "t t"), "access_token=T&name=n&account=m&password=p&title=t%20t"},
        {RoomIndexParams("T"), "access_token=T"},
        {RoomInfoParams("T", 12), "access_token=T&room_id=12"},
        {RoomEditParams("T", 0, 1, "R&D", 1, 4, 0), "access_token=T&room_id=0&count=1&name=R%26D&private_flag=1&players=4"},
        {RoomEditParams("T", 3, 2, "R", 0, 2, 12901),
         "access_token=T&room_id=3&count=2&name=R&private_flag=0&players=2&host_port=12901"},
        {RoomStartParams("T", 3, ids), "access_token=T&room_id=3&player1=5&player2=9&player3=0&player4=0"},
        {RoomDeleteParams("T", 3), "access_token=T&room_id=3"},
        {MatchParams("T", 12900, 0, 0, 10473, 1, 0),
         "access_token=T&host_port=12900&client=0&match_limit=0&crc=10473&force_host=1"},
        {MatchParams("T", 12900, 1, 0, 10473, 0, 77),
         "access_token=T&host_port=12900&client=1&match_limit=0&crc=10473&force_host=0&ng_match_id=77"},
        {MatchIdParams("T", 8), "access_token=T&match_id=8"},
        {MatchKickParams("T", 8, 21), "access_token=T&match_id=8&kick_user_id=21"},
        {ResultParams("T", "44", results, false), "access_token=T&game_id=44&hash=" + ResultHash(results)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    // Over-long names are cut at a character boundary, never mid-character.
    const std::string longName(30, 'a');
    // The account is 200 plain 'x' bytes, which need no escaping. The parameter string is
    // therefore exactly "account=" plus kTextBytes characters.
    EXPECT_EQ(CheckAccountParams(std::string(200, 'x')).size(), std::string("account=").size() + kTextBytes);
    // The name ends right after the 30 letters, with '&' next and no part of the double-byte
    // character. Counting "name=" (5), the letters (30) and '&' (1) gives the 36 characters
    // compared.
    EXPECT_EQ(AddUserParams(longName + "名", "m", "p").substr(0, 5 + 30 + 1), "name=" + longName + "&");
}

TEST(ServiceEndpoints, ResultReportHashAndFullForm) {
    PlayerResultRecord r[4];
    r[0].user_id = 11;
    r[1].user_id = 22;
    r[0].princess = 3;
    r[0].deck = {1, 2};
    r[1].deck = {7};
    // Record 0's supply list is sent comma-joined with the commas escaped: "1%2C2%2C3".
    r[0].supply = {1, 2, 3};
    // Tag words and order shared with the service.
    EXPECT_EQ(ResultHash(r), "b42d0de15dd7346d333722698eb350cb");
    const std::string full = ResultParams("T", "9", r, true);
    // rfind starting at position 0 can only match at the start, so this checks the prefix of the
    // form.
    EXPECT_EQ(full.rfind("access_token=T&game_id=9&hash=b42d0de15dd7346d333722698eb350cb&result%5B0%5D", 0), 0u)
        << "brackets of the field names are encoded too";
    EXPECT_NE(full.find("result%5B0%5D%5Bsupply%5D=1%2C2%2C3&result%5B0%5D%5Bdeck%5D=1%2C2"), std::string::npos);
    // Four players always, 39 fields each, the last one end_turn.
    std::size_t fields = 0;
    // Every occurrence of "result%5B" is counted. Default records still produce all their fields,
    // giving 4 × 39 = 156 fields even though only two user ids are set.
    for (std::size_t p = full.find("result%5B"); p != std::string::npos; p = full.find("result%5B", p + 1)) ++fields;
    EXPECT_EQ(fields, 4u * 39u);
    EXPECT_NE(full.find("result%5B3%5D%5Bend_turn%5D=0"), std::string::npos);
}

// This is a complete, valid login reply. The tests change one key in a copy to build each bad
// case.
ReplyMap LoginReply() {
    return {{"access_token", "tok"}, {"user_id", "7"},     {"rank_id", "3"}, {"name", "ＡＢ"},
            {"rank_name", "騎士"},   {"title", "null"},    {"exp", "120"},   {"next_exp", "200"},
            {"wins", "4"},           {"demotion_count", "1"}, {"today", "20000"}};
}

TEST(ServiceEndpoints, LoginFillsTheAccountAndRefusesNonIntegers) {
    CSaveData save;
    std::string token;
    int today = 0;
    // The token and the "today" value come back through the out-parameters. exp and next_exp
    // become the numerator and denominator of the current rate.
    ASSERT_TRUE(ReadLogin(LoginReply(), save, &token, &today));
    EXPECT_EQ(token, "tok");
    EXPECT_EQ(today, 20000);
    EXPECT_EQ(save.Account.UserId, 7);
    // A title of "null" is not stored as text; a fixed default title is written into the field
    // instead.
    EXPECT_EQ(sjis::FromField(save.Account.title, sizeof save.Account.title), "無名の従者");
    EXPECT_EQ(sjis::FromField(save.Account.PlayerName, sizeof save.Account.PlayerName), "ＡＢ");
    EXPECT_EQ(save.Progress.CurrentRateNumerator, 120);
    EXPECT_EQ(save.Progress.CurrentRateDenominator, 200);

    // Each corrupted key is read into a fresh save. UserId staying 0 shows that every value is
    // validated before any of them is stored.
    for (const char* key : {"exp", "user_id", "today"}) {
        CSaveData fresh;
        ReplyMap bad = LoginReply();
        bad[key] = "12x";
        EXPECT_FALSE(ReadLogin(bad, fresh, &token, &today)) << key;
        EXPECT_EQ(fresh.Account.UserId, 0) << "nothing is stored from a bad reply";
    }
    // A real title replaces the default title written by the earlier read.
    ReplyMap titled = LoginReply();
    titled["title"] = "剣の騎士";
    ASSERT_TRUE(ReadLogin(titled, save, &token, &today));
    EXPECT_EQ(sjis::FromField(save.Account.title, sizeof save.Account.title), "剣の騎士");
}

ReplyMap GuestMatch() {
    ReplyMap m = {{"status", "2"},        {"listen_check", "1"},  {"match_id", "31"},      {"card_set_id", "4"},
                  {"name", "基本セット"}, {"timer_player", "3600"}, {"timer_window", "3000"}, {"timer_adddraw", "1800"},
                  {"timer_adddialog", "1200"}, {"host_ip", "127.0.0.1"}, {"host_port", "12901"}, {"remain", "1"},
                  {"used_count", "2"}};
    // common1 to common10 carry 11 to 20 (k + 10), so Common[9] is expected to hold 20.
    for (int k = 1; k <= 10; ++k) m["common" + std::to_string(k)] = std::to_string(k + 10);
    return m;
}

TEST(ServiceEndpoints, MatchmakingFillsTheMatchRecord) {
    CSaveData save;
    int status = 0, listen = 0;
    ASSERT_TRUE(ReadMatch(GuestMatch(), save, &status, &listen));
    EXPECT_EQ(status, 2);
    const MatchRecord& m = save.Match;
    EXPECT_EQ(m.Guest, 1);
    EXPECT_EQ(m.MatchId, 31);
    EXPECT_EQ(m.HostIp[0], 127);
    EXPECT_EQ(m.HostIp[3], 1);
    EXPECT_EQ(m.HostPort, 12901);
    EXPECT_EQ(m.Common[9], 20);
    EXPECT_EQ(m.UsedCount, 2);
    EXPECT_EQ(m.Timers[1], 3000);
    EXPECT_EQ(sjis::FromField(m.CardSetName, sizeof m.CardSetName), "基本セット");

    // A reply holding only status and listen_check still succeeds. It reports listen and leaves
    // the match record read earlier unchanged.
    ReplyMap none = {{"status", "3"}, {"listen_check", "2"}};
    ASSERT_TRUE(ReadMatch(none, save, &status, &listen));
    EXPECT_EQ(listen, 2);
    EXPECT_EQ(save.Match.MatchId, 31) << "no match leaves the record";

    // Each bad value is refused: an octet over 255, only three octets, a non-number common field,
    // an empty count and an exponent. The fresh save keeps MatchId 0.
    for (auto [key, value] : {std::pair{"host_ip", "300.1.1.1"}, {"host_ip", "1.2.3"}, {"common10", "x"},
                              {"used_count", ""}, {"match_id", "1e3"}}) {
        CSaveData fresh;
        ReplyMap bad = GuestMatch();
        bad[key] = value;
        EXPECT_FALSE(ReadMatch(bad, fresh, &status, &listen)) << key << "=" << value;
        EXPECT_EQ(fresh.Match.MatchId, 0);
    }
}

TEST(ServiceEndpoints, RoomListAndInfo) {
    RoomList list;
    std::vector<ReplyMap> rooms = {{{"room_id", "1"}, {"count", "2"}, {"players", "4"}, {"rank_range", "0"},
                                    {"host_rank_order", "3"}, {"private_flag", "1"}, {"watch_flag", "0"},
                                    {"play_flag", "1"}, {"name", "部屋&1"}}};
    ASSERT_TRUE(ReadRoomList(rooms, &list));
    ASSERT_EQ(list.Rooms.size(), 1u);
    EXPECT_EQ(list.Rooms[0].at("name"), "部屋&1");
    EXPECT_EQ(list.Rooms[0].at("play_flag"), "1");
    // Once count is not an integer, the whole list is refused, and the earlier single-room list
    // stays in place.
    rooms[0]["count"] = "many";
    EXPECT_FALSE(ReadRoomList(rooms, &list));
    EXPECT_EQ(list.Rooms.size(), 1u) << "a bad list keeps the previous one";

    std::string ip;
    int port = 0, priv = 0;
    EXPECT_TRUE(ReadRoomInfo({{"host_ip", "10.0.0.2"}, {"host_port", "12900"}, {"private_flag", "0"}}, &ip, &port, &priv));
    EXPECT_EQ(port, 12900);
    // 70000 is beyond the TCP port range, so the room info is refused.
    EXPECT_FALSE(ReadRoomInfo({{"host_ip", "10.0.0.2"}, {"host_port", "70000"}, {"private_flag", "0"}}, &ip, &port, &priv));
}

// The message is chosen by operation and status code. A code with no text of its own, such as 418
// for RoomEdit, falls back to a generic message that includes the number.
TEST(ServiceEndpoints, StatusMessages) {
    EXPECT_EQ(StatusMessage(Op::Match, 210), "対戦相手が見つかりませんでした。\n暫く時間をおいてお試し下さい。");
    EXPECT_EQ(StatusMessage(Op::Match, 401), "セッションが切断されています。\n再度ログインして下さい。");
    EXPECT_EQ(StatusMessage(Op::Login, 403), "ログインに失敗しました。\n正しいアカウント名・パスワードを\n入力して下さい。");
    EXPECT_EQ(StatusMessage(Op::AddUser, 400), "アカウントの登録に失敗しました: 入力値エラー");
    EXPECT_EQ(StatusMessage(Op::RoomEdit, 418), "サーバに接続できませんでした(418)\n後ほどお試し下さい。");
}

TEST(ServiceAddress, PlainHttpOnlyOnThisMachineUnlessAllowed) {
    struct Case {
        const char* url;
        bool allow, ok;
        int port;
    } cases[] = {
        {"https://match.example.org", false, true, 443},  {"http://127.0.0.1:8080", false, true, 8080},
        {"http://localhost:9", false, true, 9},           {"http://match.example.org", false, false, 0},
        {"http://match.example.org", true, true, 80},     {"https://h:0", false, false, 0},
        {"https://h:99999", false, false, 0},             {"ftp://h", false, false, 0},
        {"match.example.org", false, false, 0},           {"https://user@h", false, false, 0},
        {"https://h/base/", false, true, 443},            {"http://[::1]:8080", false, true, 8080},
        {"https://[2001:db8::1]", false, true, 443},
    };
    for (const Case& c : cases) {
        ServiceSettings s;
        s.url = c.url;
        s.allowPlainHttp = c.allow;
        ServiceAddress a;
        std::string error;
        EXPECT_EQ(ParseServiceAddress(s, &a, &error), c.ok) << c.url << " " << error;
        // The port is only compared for addresses that parsed.
        if (c.ok) EXPECT_EQ(a.port, c.port) << c.url;
    }
}

TEST(ServiceChecks, VersionAndAddressAnswers) {
    int v = 0;
    EXPECT_EQ(ReadVersionAnswer(200, "1047", &v), UpdateResult::Newest);
    // Whitespace and a CRLF around the number are trimmed before it is read.
    EXPECT_EQ(ReadVersionAnswer(200, " 900\r\n", &v), UpdateResult::Newest);
    EXPECT_EQ(ReadVersionAnswer(200, "1048", &v), UpdateResult::UpdateAvailable);
    // An empty body, HTML, a decimal point or a non-200 status each give Failed.
    for (auto [status, body] : {std::pair{200, ""}, {200, "<html>"}, {200, "10.47"}, {503, "1047"}})
        EXPECT_EQ(ReadVersionAnswer(status, body, &v), UpdateResult::Failed) << status << body;
    // The trimmed IPv4 or IPv6 text is returned. A non-200 status, an empty body, markup, trailing
    // text or an over-long body each give "".
    EXPECT_EQ(ReadAddressAnswer(200, "203.0.113.7\n"), "203.0.113.7");
    EXPECT_EQ(ReadAddressAnswer(200, "2001:db8::1"), "2001:db8::1");
    for (auto [status, body] : {std::pair{500, "1.2.3.4"}, {200, ""}, {200, "<b>1.2.3.4</b>"},
                                {200, "1.2.3.4; rm -rf"}, {200, "1111.2222.3333.4444.5555.6666.77"}})
        EXPECT_EQ(ReadAddressAnswer(status, body), "") << body;
}

// A transport answering from a function, after an optional delay.
class CFakeTransport : public ITransport {
public:
    std::function<HttpResult(const std::string&, const std::string&)> answer;
    int delayMs = 0;
    // This is atomic because Post runs on the client's worker thread while the test thread reads
    // the count.
    std::atomic<int> calls{0};
    HttpResult Post(const std::string& path, const std::string& form, int) override {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        return answer(path, form);
    }
    // Get forwards to Post with an empty form, so a GET is counted and delayed the same way.
    HttpResult Get(const std::string& path, int t) override { return Post(path, "", t); }
};

// Polls up to 500 times, 5 ms apart, which is about 2.5 s. It returns the first nonzero status, or
// 0 if none arrives in time.
int PollUntilDone(CMatchClient& c) {
    for (int k = 0; k < 500; ++k) {
        if (int s = c.Poll()) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

TEST(ServiceClient, PollTakesTheStatusOnceAndKeepsTheReply) {
    auto t = std::make_shared<CFakeTransport>();
    t->delayMs = 20;
    // The fake echoes the path and form as an encoded reply, so the parsed reply's "form" value
    // should equal the form that was sent.
    t->answer = [](const std::string& path, const std::string& form) {
        return HttpResult{200, "path=" + PercentEncode(path) + "\nform=" + PercentEncode(form) + "\n", ""};
    };
    CMatchClient client(std::make_shared<CSession>(t));
    client.Start("/x", "a=1");
    // Start returns at once. With the 20 ms delay the request is still pending, so the first Poll
    // returns 0.
    EXPECT_TRUE(client.Pending());
    EXPECT_EQ(client.Poll(), 0);
    EXPECT_EQ(PollUntilDone(client), 200);
    // Poll hands over the status only once; after that it returns 0 and Pending is false. The
    // parsed reply stays readable until ClearReply.
    EXPECT_EQ(client.Poll(), 0) << "the status is taken once";
    EXPECT_FALSE(client.Pending());
    EXPECT_EQ(client.TakeReply().at("form"), "a=1");
    client.ClearReply();
    EXPECT_TRUE(client.TakeReply().empty());

    // A 200 answer whose body fails to parse still reports 200. The reply is left empty, and
    // LastError mentions the bad reply.
    t->answer = [](const std::string&, const std::string&) { return HttpResult{200, "<html>oops</html>", ""}; };
    client.Start("/y", "");
    EXPECT_EQ(PollUntilDone(client), 200);
    EXPECT_TRUE(client.TakeReply().empty());
    EXPECT_NE(client.LastError().find("bad reply"), std::string::npos);

    t->answer = [](const std::string&, const std::string&) { return HttpResult{kNoConnection, "", "no answer"}; };
    client.Start("/z", "");
    // Wait blocks until the request ends and returns its status, here the transport's
    // kNoConnection.
    EXPECT_EQ(client.Wait("caption"), kNoConnection);
}

// The client goes out of scope while a 100 ms request runs. The transport outlives it through the
// shared_ptr, and the call count shows the one request ran.
TEST(ServiceClient, DestroyedWhileARequestRunsJoinsItsWorker) {
    auto t = std::make_shared<CFakeTransport>();
    t->delayMs = 100;
    t->answer = [](const std::string&, const std::string&) { return HttpResult{200, "a=1\n", ""}; };
    {
        CMatchClient client(std::make_shared<CSession>(t));
        client.Start("/slow", "");
    }
    EXPECT_EQ(t->calls.load(), 1);
}

int PollService(const std::function<int()>& poll) {
    for (int k = 0; k < 500; ++k) {
        if (int s = poll()) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

// The rules' match service: the game's registration by room kind, the host's
// full report and a guest's short one, the host's report sent again while
// the service keeps it unconfirmed (202), and nothing reported for a free
// room or an unregistered game.
TEST(ServiceMatch, RegistrationAndReportsFollowTheRoom) {
    // The fake records every request under the mutex because worker threads call it. The result
    // path answers 202 while accepted202 is above zero, then 200 with ranks.
    auto t = std::make_shared<CFakeTransport>();
    std::vector<std::pair<std::string, std::string>> sent;
    std::mutex m;
    int accepted202 = 0;
    t->answer = [&](const std::string& path, const std::string& form) {
        std::lock_guard<std::mutex> lock(m);
        sent.emplace_back(path, form);
        if (path == path::kResultAdd && accepted202 > 0) {
            --accepted202;
            return HttpResult{202, "users_ranks=\n", ""};
        }
        if (path == path::kResultAdd) return HttpResult{200, "users_ranks=5%2C3%2C20%2C100\n", ""};
        return HttpResult{200, "game_id=77\n", ""};
    };
    auto session = std::make_shared<CSession>(t);
    session->SetToken("T");
    // The second field is host, and the fourth is sent as match_id=12 in the registration request.
    GameContext context{true, true, 0, 12};
    CNetMatchService service(session, [&] { return context; });
    CSaveData save;
    // BindSave points the service at this local save; the previous binding is restored at the end.
    CSaveData* previous = BindSave(&save);

    const int ids[4] = {5, 6, 0, 0};
    ASSERT_EQ(service.StartRegistration(ids), 0);
    std::string gameId;
    EXPECT_EQ(PollService([&] { return service.RegistrationStatus(&gameId); }), 200);
    EXPECT_EQ(gameId, "77");
    // With a match id of 12 the registration goes to kMatchStart. The later context with 0 there
    // and 9 in the third field goes to kRoomStart instead.
    EXPECT_EQ(sent.back(), (std::pair<std::string, std::string>{path::kMatchStart, "access_token=T&match_id=12"}));

    std::string ranks;
    // No report has been started yet, so ResultStatus reports 0.
    EXPECT_EQ(service.ResultStatus(&ranks), 0) << "the host's report is not due yet";
    std::snprintf(save.GameId, sizeof save.GameId, "77");
    // The first report is answered with 202 and sent again unchanged. That makes three requests in
    // all: registration, the unconfirmed report and the accepted report.
    accepted202 = 1;
    ASSERT_EQ(service.StartResultReport(false), 0);
    EXPECT_EQ(PollService([&] { return service.ResultStatus(&ranks); }), 200);
    // The users_ranks value arrives percent-encoded ("5%2C3%2C20%2C100") and is decoded.
    EXPECT_EQ(ranks, "5,3,20,100");
    ASSERT_EQ(sent.size(), 3u) << "the unconfirmed report was sent again";
    EXPECT_EQ(sent[1].second, sent[2].second);
    EXPECT_NE(sent[2].second.find("result%5B0%5D%5Buser_id%5D"), std::string::npos) << "the host sends the full form";

    context.host = false;
    ASSERT_EQ(service.StartResultReport(false), 0);
    EXPECT_EQ(PollService([&] { return service.ResultStatus(&ranks); }), 200);
    EXPECT_EQ(sent.back().second.find("result"), std::string::npos) << "a guest sends the short form";

    context = GameContext{true, false, 9, 0};
    ASSERT_EQ(service.StartRegistration(ids), 0);
    EXPECT_EQ(PollService([&] { return service.RegistrationStatus(&gameId); }), 200);
    EXPECT_EQ(sent.back().first, path::kRoomStart);
    EXPECT_EQ(service.StartResultReport(false), -1) << "a free room's game is not rated";
    EXPECT_EQ(service.ResultStatus(&ranks), CNoMatchService::kUnavailable);

    context = GameContext{true, true, 0, 12};
    // With save.GameId set to kGameIdNotRegistered, no report is started even in a match room.
    std::snprintf(save.GameId, sizeof save.GameId, "%s", kGameIdNotRegistered);
    EXPECT_EQ(service.StartResultReport(false), -1);
    BindSave(previous);
}

// The HTTP transport against a small server on this machine: the body size
// limit and the read timeout give "no connection", a form body arrives whole.
TEST(ServiceTransport, LimitsAndTimeoutsAgainstALocalServer) {
    httplib::Server server;
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("form=" + PercentEncode(req.body) + "\n", "text/plain");
    });
    server.Post("/huge", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kMaxReplyBytes + 10, 'a'), "text/plain");
    });
    server.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        res.set_content("a=1\n", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // The server listens on its own thread, and the test waits for is_running before sending
    // anything so the first request is not refused.
    std::thread loop([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    ServiceSettings s;
    s.url = "http://127.0.0.1:" + std::to_string(port);
    CHttpTransport http(s);
    // The echo encodes the body again, so the form arriving unsplit and undecoded shows up as
    // "%26" becoming "%2526".
    HttpResult r = http.Post("/echo", "name=%26%3D", 2000);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "form=name%3D%2526%253D\n");
    // A body longer than kMaxReplyBytes is reported as kNoConnection, with "too long" in the
    // error.
    r = http.Post("/huge", "", 2000);
    EXPECT_EQ(r.status, kNoConnection);
    EXPECT_NE(r.error.find("too long"), std::string::npos);
    // The handler sleeps 1500 ms against a 300 ms timeout, so the read times out and gives
    // kNoConnection.
    r = http.Post("/slow", "", 300);
    EXPECT_EQ(r.status, kNoConnection);
    // The server is stopped before the join; otherwise listen_after_bind would never return and
    // the join would hang.
    server.stop();
    loop.join();

    // An https address with a missing CA file fails without an answer, and the error mentions the
    // certificate.
    s.url = "https://127.0.0.1:" + std::to_string(port);
    s.caFile = "/nonexistent/ca.pem";
    r = CHttpTransport(s).Post("/echo", "", 500);
    EXPECT_EQ(r.status, kNoConnection);
    EXPECT_NE(r.error.find("certificate"), std::string::npos);
}

}  // namespace

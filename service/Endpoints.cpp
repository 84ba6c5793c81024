/*
 * Builds the form parameters for each service endpoint by chaining Add calls on a CParams and
 * reading its Text. It also turns parsed replies into save-data records or output values. Readers
 * collect every value into locals or a scratch record first and write the caller's data only after
 * all checks pass. ResultHash feeds ResultParams, and StatusMessage maps an operation and HTTP
 * status to the text shown to the user.
 */
#include "service/Endpoints.h"

#include <openssl/evp.h>

#include <cstdio>

#include "util/Sjis.h"

namespace svc {

namespace {

// Cuts the text to at most the given number of bytes without splitting a multi-byte character. For
// example, "aé" (61 C3 A9) with bytes = 2 looks at index 2, finds the continuation byte A9 and
// steps back to 1, where C3 is a lead byte, so the result is "a". When the size is not above the
// bound, the text is returned whole, which also keeps utf8[end] inside the string.
std::string Bounded(const std::string& utf8, std::size_t bytes) {
    if (utf8.size() <= bytes) return utf8;
    // Cut at a character boundary of the UTF-8 text.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

// Comma-separated ids with no trailing comma, for example {3, 7, 12} gives "3,7,12". An empty list
// gives "".
std::string Joined(const std::vector<int>& ids) {
    std::string out;
    for (int id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// False only when the key is absent; an empty value is accepted, so callers that need a value
// check for emptiness themselves.
bool Text(const ReplyMap& reply, const char* key, std::string* out) {
    const auto it = reply.find(key);
    if (it == reply.end()) return false;
    *out = it->second;
    return true;
}

}  // namespace

std::string CheckAccountParams(const std::string& account) {
    return CParams().Add("account", Bounded(account, kTextBytes)).Text();
}

std::string AddUserParams(const std::string& name, const std::string& account, const std::string& password) {
    // Passwords are passed unbounded, while name and account are cut to their byte limits.
    return CParams()
        .Add("name", Bounded(name, kNameBytes))
        .Add("account", Bounded(account, kTextBytes))
        .Add("password", password)
        .Text();
}

std::string LoginParams(const std::string& account, const std::string& password) {
    return CParams().Add("account", Bounded(account, kTextBytes)).Add("password", password).Text();
}

std::string EditUserParams(const std::string& token, const std::string& name, const std::string& account,
                           const std::string& password, const std::string& title) {
    CParams p;
    p.Add("access_token", token)
        .Add("name", Bounded(name, kNameBytes))
        .Add("account", Bounded(account, kTextBytes))
        .Add("password", password);
    // An empty title leaves the key out of the form entirely, rather than sending an empty value.
    if (!title.empty()) p.Add("title", Bounded(title, kTitleBytes));
    return p.Text();
}

std::string RoomIndexParams(const std::string& token) { return CParams().Add("access_token", token).Text(); }

std::string RoomInfoParams(const std::string& token, int roomId) {
    return CParams().Add("access_token", token).Add("room_id", roomId).Text();
}

std::string RoomEditParams(const std::string& token, int roomId, int count, const std::string& name, int privateFlag,
                           int players, int hostPort) {
    CParams p;
    p.Add("access_token", token)
        .Add("room_id", roomId)
        .Add("count", count)
        .Add("name", Bounded(name, kTextBytes))
        .Add("private_flag", privateFlag)
        .Add("players", players);
    // A zero or negative port leaves the key out.
    if (hostPort > 0) p.Add("host_port", hostPort);
    return p.Text();
}

std::string RoomStartParams(const std::string& token, int roomId, const int userIds[4]) {
    CParams p;
    p.Add("access_token", token).Add("room_id", roomId);
    // Keys player1..player4 take userIds[0..3]; the array must hold four entries.
    for (int k = 0; k < 4; ++k) p.Add("player" + std::to_string(k + 1), userIds[k]);
    return p.Text();
}

std::string RoomDeleteParams(const std::string& token, int roomId) {
    return CParams().Add("access_token", token).Add("room_id", roomId).Text();
}

std::string MatchParams(const std::string& token, int hostPort, int client, int matchLimit, int crc, int forceHost,
                        int ngMatchId) {
    CParams p;
    p.Add("access_token", token)
        .Add("host_port", hostPort)
        .Add("client", client)
        .Add("match_limit", matchLimit)
        .Add("crc", crc)
        .Add("force_host", forceHost);
    // Only a positive id is sent; 0 or below omits ng_match_id.
    if (ngMatchId > 0) p.Add("ng_match_id", ngMatchId);
    return p.Text();
}

std::string MatchIdParams(const std::string& token, int matchId) {
    return CParams().Add("access_token", token).Add("match_id", matchId).Text();
}

std::string MatchKickParams(const std::string& token, int matchId, int kickUserId) {
    return CParams().Add("access_token", token).Add("match_id", matchId).Add("kick_user_id", kickUserId).Text();
}

// The hashed text is the four user ids, then the four princess values, then the four deck sizes,
// each tagged with its index. For example, user ids 5, 6, 7, 8 start it with
// "PLAYER05PLAYER16PLAYER27PLAYER38". MD5 gives 16 bytes, so the result is 32 hex digits.
std::string ResultHash(const PlayerResultRecord results[4]) {
    std::string text;
    for (int i = 0; i < 4; ++i) text += "PLAYER" + std::to_string(i) + std::to_string(results[i].user_id);
    for (int i = 0; i < 4; ++i) text += "PRINCESS" + std::to_string(i) + std::to_string(results[i].princess);
    for (int i = 0; i < 4; ++i) text += "DECKS" + std::to_string(i) + std::to_string(results[i].deck.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char byte[3];
    for (unsigned int k = 0; k < length; ++k) {
        // The buffer holds two digits plus the terminator, so each digest byte fits exactly.
        std::snprintf(byte, sizeof byte, "%02x", digest[k]);
        hex += byte;
    }
    return hex;
}

std::string ResultParams(const std::string& token, const std::string& gameId, const PlayerResultRecord results[4],
                         bool full) {
    CParams p;
    p.Add("access_token", token).Add("game_id", gameId).Add("hash", ResultHash(results));
    // The short form stops here, after the three parameters.
    if (!full) return p.Text();
    for (int i = 0; i < 4; ++i) {
        const PlayerResultRecord& r = results[i];
        const std::string head = "result[" + std::to_string(i) + "][";
        // Every scalar field is sent as a long long under a key such as "result[0][rank]". head is
        // rebuilt for each player, so the lambdas pick up the current index.
        auto add = [&](const char* key, long long v) { p.Add(head + key + "]", v); };
        // List fields are sent as one comma-joined value, so an empty list is sent as "".
        auto list = [&](const char* key, const std::vector<int>& ids) { p.Add(head + key + "]", Joined(ids)); };
        add("card_set_id", r.card_set_id);
        add("user_id", r.user_id);
        add("rank", r.rank);
        add("order", r.order);
        list("supply", r.supply);
        list("deck", r.deck);
        list("territory", r.territory);
        list("outside", r.outside);
        list("looted", r.looted);
        add("princess", r.princess);
        add("buy_count", r.buy_count);
        add("sup_deck_count", r.sup_deck_count);
        add("sup_action_count", r.sup_action_count);
        add("sup_attack_count", r.sup_attack_count);
        add("sup_defense_count", r.sup_defense_count);
        add("sup_field_count", r.sup_field_count);
        add("sup_inheritance_count", r.sup_inheritance_count);
        add("sup_curse_count", r.sup_curse_count);
        add("sup_coin_average", r.sup_coin_average);
        add("sup_inner_inheritance_point", r.sup_inner_inheritance_point);
        add("end_deck_count", r.end_deck_count);
        add("end_action_count", r.end_action_count);
        add("end_attack_count", r.end_attack_count);
        add("end_defense_count", r.end_defense_count);
        add("end_field_count", r.end_field_count);
        add("end_inheritance_count", r.end_inheritance_count);
        add("end_curse_count", r.end_curse_count);
        add("end_coin_average", r.end_coin_average);
        add("end_inner_inheritance_point", r.end_inner_inheritance_point);
        add("end_inheritance_point", r.end_inheritance_point);
        add("draw_count", r.draw_count);
        add("reshuffle_count", r.reshuffle_count);
        add("keep_count", r.keep_count);
        add("use_attack_count", r.use_attack_count);
        add("use_defense_count", r.use_defense_count);
        add("buy_inheritance_turn", r.buy_inheritance_turn);
        add("supporting_turn", r.supporting_turn);
        add("coronation_turn", r.coronation_turn);
        add("end_turn", r.end_turn);
    }
    return p.Text();
}

bool ReadUsedFlag(const ReplyMap& reply, int* usedFlag) { return IntOf(reply, "used_flag", usedFlag); }

bool ReadUserId(const ReplyMap& reply, int* userId) { return IntOf(reply, "user_id", userId); }

bool ReadLogin(const ReplyMap& reply, CSaveData& save, std::string* token, int* today) {
    int userId, rank, exp, nextExp, wins, demotions, day;
    std::string tok, name, rankName, title;
    // Every key must be present and numeric where read as an integer, and the token must be
    // non-empty. The save data is untouched until all of them succeed.
    if (!Text(reply, "access_token", &tok) || tok.empty() || !IntOf(reply, "user_id", &userId) ||
        !IntOf(reply, "rank_id", &rank) || !Text(reply, "name", &name) || !Text(reply, "rank_name", &rankName) ||
        !Text(reply, "title", &title) || !IntOf(reply, "exp", &exp) || !IntOf(reply, "next_exp", &nextExp) ||
        !IntOf(reply, "wins", &wins) || !IntOf(reply, "demotion_count", &demotions) || !IntOf(reply, "today", &day))
        return false;
    // The service's literal "null" title is replaced with the default title before it is stored.
    if (title == "null") title = kDefaultTitle;
    AccountRecord& a = save.Account;
    a.UserId = userId;
    a.rank_id = rank;
    // ToField writes into the fixed array, bounded by its sizeof.
    sjis::ToField(name, a.PlayerName, sizeof a.PlayerName);
    sjis::ToField(rankName, a.rank_name, sizeof a.rank_name);
    sjis::ToField(title, a.title, sizeof a.title);
    a.exp = exp;
    a.wins = wins;
    a.next_exp = nextExp;
    a.demotion_count = demotions;
    // The values at login, to show the changes after a game.
    ProgressValues& p = save.Progress;
    p.CurrentRank = rank;
    p.CurrentRateNumerator = exp;
    p.CurrentRateDenominator = nextExp;
    p.CurrentWins = wins;
    p.CurrentDemotionCount = demotions;
    *token = tok;
    *today = day;
    return true;
}

bool ReadMatch(const ReplyMap& reply, CSaveData& save, int* status, int* listenCheck) {
    // *status and *listenCheck are written before any later check, so a false return can still
    // leave them set while the save data is unchanged.
    if (!IntOf(reply, "status", status)) return false;
    *listenCheck = 0;
    // An absent listen_check leaves 0, but a present non-integer value fails the read.
    if (reply.count("listen_check") && !IntOf(reply, "listen_check", listenCheck)) return false;
    // Statuses other than 1 and 2 carry no match, so the save data is left as it was.
    if (*status != 1 && *status != 2) return true;
    MatchRecord m{};
    // Status 2 marks this side as guest, which also requires the host address below.
    m.Guest = *status == 2 ? 1 : 0;
    std::string setName;
    if (!IntOf(reply, "match_id", &m.MatchId) || !IntOf(reply, "card_set_id", &m.CardSetId) ||
        !Text(reply, "name", &setName))
        return false;
    // The four timers are read only when timer_player is present; otherwise they stay zero from
    // the value-initialised record.
    if (reply.count("timer_player")) {
        const char* keys[4] = {"timer_player", "timer_window", "timer_adddraw", "timer_adddialog"};
        for (int k = 0; k < 4; ++k)
            if (!IntOf(reply, keys[k], &m.Timers[k])) return false;
    }
    if (m.Guest) {
        std::string ip;
        if (!Text(reply, "host_ip", &ip) || !IntOf(reply, "host_port", &m.HostPort)) return false;
        unsigned a[4];
        char tail = 0;
        if (std::sscanf(ip.c_str(), "%3u.%3u.%3u.%3u%c", &a[0], &a[1], &a[2], &a[3], &tail) != 4) return false;
        for (int k = 0; k < 4; ++k) {
            // A part such as 300 passes the three-digit scan but is rejected here.
            if (a[k] > 255) return false;
            m.HostIp[k] = static_cast<int>(a[k]);
        }
    }
    if (!IntOf(reply, "remain", &m.Remain) || !IntOf(reply, "used_count", &m.UsedCount)) return false;
    // Keys common1..common10 fill Common[0..9], and all ten are required.
    for (int k = 0; k < 10; ++k)
        if (!IntOf(reply, ("common" + std::to_string(k + 1)).c_str(), &m.Common[k])) return false;
    sjis::ToField(setName, m.CardSetName, sizeof m.CardSetName);
    // The whole record replaces the stored match at once, only after every read above has passed.
    save.Match = m;
    return true;
}

// Each room is rebuilt as text values: the eight integers are written back with std::to_string,
// alongside the name. Any room that fails aborts the whole list, leaving *list unchanged. An empty
// input gives an empty list that is still marked Valid.
bool ReadRoomList(const std::vector<ReplyMap>& rooms, RoomList* list) {
    static const char* kNumeric[] = {"room_id", "count", "players", "rank_range", "host_rank_order",
                                     "private_flag", "watch_flag", "play_flag"};
    std::vector<std::map<std::string, std::string>> out;
    for (const ReplyMap& room : rooms) {
        std::map<std::string, std::string> r;
        int v;
        for (const char* key : kNumeric) {
            if (!IntOf(room, key, &v)) return false;
            r[key] = std::to_string(v);
        }
        std::string name;
        if (!Text(room, "name", &name)) return false;
        r["name"] = name;
        out.push_back(std::move(r));
    }
    list->Rooms = std::move(out);
    list->Valid = true;
    return true;
}

bool ReadRoomInfo(const ReplyMap& reply, std::string* hostIp, int* hostPort, int* privateFlag) {
    std::string ip;
    int port, flag;
    // The host must be non-empty and the port within 1..65535; outputs are written only after all
    // checks pass.
    if (!Text(reply, "host_ip", &ip) || ip.empty() || !IntOf(reply, "host_port", &port) ||
        !IntOf(reply, "private_flag", &flag) || port < 1 || port > 65535)
        return false;
    *hostIp = ip;
    *hostPort = port;
    *privateFlag = flag;
    return true;
}

bool ReadGameId(const ReplyMap& reply, std::string* gameId) {
    int id;
    // The id must be a positive integer; it is returned as its decimal text.
    if (!IntOf(reply, "game_id", &id) || id <= 0) return false;
    *gameId = std::to_string(id);
    return true;
}

std::string StatusMessage(Op op, int status) {
    static const char* k500 =
        "Internal Server Error!(500)\nサーバと接続できませんでした。\n少し時間を置いてもう一度お試し下さい。";
    static const char* k503 = "サーバと接続できませんでした。(503)\nサーバメンテナンス中です。\n後ほど改めてお試し下さい。";
    char generic[160];
    // The generic text embeds the status number and is the fallback for any status not named
    // below.
    std::snprintf(generic, sizeof generic, "サーバに接続できませんでした(%d)\n後ほどお試し下さい。", status);
    switch (op) {
    case Op::CheckAccount:
        // Any status other than 200 gives the 500 text for this operation, including 503.
        return status == 200 ? "" : k500;
    case Op::AddUser:
        if (status == 200) return "";
        if (status == 400) return "アカウントの登録に失敗しました: 入力値エラー";
        if (status == 503) return k503;
        if (status == 500) return k500;
        return generic;
    case Op::Login:
        // Login shows a message even on success, and every status other than 200, 500 and 503 gets
        // the credentials message, for example 401.
        if (status == 200) return kMsgLoginOk;
        if (status == 500) return k500;
        if (status == 503) return k503;
        return "ログインに失敗しました。\n正しいアカウント名・パスワードを\n入力して下さい。";
    case Op::Match:
        if (status == 200) return "";
        if (status == 210) return "対戦相手が見つかりませんでした。\n暫く時間をおいてお試し下さい。";
        if (status == 400) return "マッチングエラーがおきました。(400)\nバージョンが最新か確認して下さい。";
        if (status == 401) return "セッションが切断されています。\n再度ログインして下さい。";
        if (status == 500) return k500;
        if (status == 503) return k503;
        return generic;
    case Op::RoomEdit:
        if (status == 200) return "";
        // Room editing has its own 500 and 503 texts instead of the shared ones.
        if (status == 500)
            return "Internal Server Error!(500)\n部屋はロビーリストに登録されませんでした。\n暫く時間をおいて再度お試しください。";
        if (status == 503) return "サーバに接続できませんでした(503)\n現在サーバメンテナンス中です。\n後ほどお試し下さい。";
        return generic;
    case Op::RoomIndex:
    case Op::RoomInfo:
        if (status == 200) return "";
        if (status == 401) return "セッションが切断されています。\n再度ログインして下さい。";
        if (status == 500) return k500;
        if (status == 503) return k503;
        return generic;
    }
    // Reached only for an Op value outside the cases above.
    return generic;
}

}  // namespace svc

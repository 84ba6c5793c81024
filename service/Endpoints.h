#pragma once
// The endpoints of the matching service: each one's parameters in order,
// every value percent-encoded, and the reading of its reply into the save
// data. Texts are UTF-8 here; the save data's fields hold CP932.
#include <string>
#include <vector>

#include "app/SaveData.h"
#include "service/ReplyFormat.h"

namespace svc {

namespace path {
constexpr const char* kCheckAccount = "/users/checkaccount";
constexpr const char* kAddUser = "/users/add";
constexpr const char* kLogin = "/auth/login";
constexpr const char* kEditUser = "/users/edit";
constexpr const char* kRoomIndex = "/rooms/index";
constexpr const char* kRoomInfo = "/rooms/info";
constexpr const char* kRoomEdit = "/rooms/edit";
constexpr const char* kRoomStart = "/rooms/start";
constexpr const char* kRoomDelete = "/rooms/delete";
constexpr const char* kMatch = "/matchings/match";
constexpr const char* kMatchStart = "/matchings/start";
constexpr const char* kMatchLeave = "/matchings/leave";
constexpr const char* kMatchKick = "/matchings/kick";
constexpr const char* kMatchDelete = "/matchings/delete";
constexpr const char* kResultAdd = "/results/add";
constexpr const char* kVersion = "/patchversion_webt.txt";
constexpr const char* kAddressCheck = "/ipcheck.php";
}  // namespace path

// Bounds of the typed texts, in UTF-8 bytes.
constexpr std::size_t kNameBytes = 31, kTitleBytes = 63, kTextBytes = 127;
// The check number the service compares with its own.
constexpr int kClientCrc = 10473;
// The title the service's "null" stands for.
constexpr const char* kDefaultTitle = "無名の従者";

std::string CheckAccountParams(const std::string& account);
std::string AddUserParams(const std::string& name, const std::string& account, const std::string& password);
std::string LoginParams(const std::string& account, const std::string& password);
// title: "" when no new title was chosen (the parameter is left out).
std::string EditUserParams(const std::string& token, const std::string& name, const std::string& account,
                           const std::string& password, const std::string& title);
std::string RoomIndexParams(const std::string& token);
std::string RoomInfoParams(const std::string& token, int roomId);
// hostPort: the game port the room's guests join (0: left out, the service's default).
std::string RoomEditParams(const std::string& token, int roomId, int count, const std::string& name, int privateFlag,
                           int players, int hostPort);
std::string RoomStartParams(const std::string& token, int roomId, const int userIds[4]);
std::string RoomDeleteParams(const std::string& token, int roomId);
std::string MatchParams(const std::string& token, int hostPort, int client, int matchLimit, int crc, int forceHost,
                        int ngMatchId);
std::string MatchIdParams(const std::string& token, int matchId);   // start, leave, delete
std::string MatchKickParams(const std::string& token, int matchId, int kickUserId);
// The short form (full false): token, game id and hash; the full form adds
// every player's result fields.
std::string ResultParams(const std::string& token, const std::string& gameId, const PlayerResultRecord results[4],
                         bool full);
// MD5 of the players' user ids, backed princesses and deck sizes (lower-case hex).
std::string ResultHash(const PlayerResultRecord results[4]);

// ---- Replies ----
// Each returns false when a numeric value is missing or not an integer (the
// conversion error); the save data is then left as it was.
bool ReadUsedFlag(const ReplyMap& reply, int* usedFlag);
bool ReadUserId(const ReplyMap& reply, int* userId);
// The login: the token, the account record (values at login too), the
// service's day number.
bool ReadLogin(const ReplyMap& reply, CSaveData& save, std::string* token, int* today);
// Matchmaking: *status and *listenCheck always; on status 1 or 2 the match record.
bool ReadMatch(const ReplyMap& reply, CSaveData& save, int* status, int* listenCheck);
bool ReadRoomList(const std::vector<ReplyMap>& rooms, RoomList* list);
bool ReadRoomInfo(const ReplyMap& reply, std::string* hostIp, int* hostPort, int* privateFlag);
// "game_id" of "/rooms/start" and "/matchings/start": a positive integer.
bool ReadGameId(const ReplyMap& reply, std::string* gameId);

// ---- Messages ----
enum class Op { CheckAccount, AddUser, Login, Match, RoomEdit, RoomIndex, RoomInfo };
// The message shown for a status of an operation ("" when none is shown).
std::string StatusMessage(Op op, int status);
constexpr const char* kMsgLoginOk = "サーバへのログインに成功しました。";
constexpr const char* kMsgLoginBadValues = "ログイン情報を正常に受け取ることが出来ませんでした。\nもう一度お試し下さい";
constexpr const char* kMsgNotNewest = "クライアントが最新ではありません。\n公式サイトからアップデータをダウンロードし、\n適用して下さい。";
constexpr const char* kMsgBadReply = "サーバから正しい応答を受け取れませんでした。\n後ほどお試し下さい。";
constexpr const char* kCaptionConnecting = "サーバに接続中です...";
constexpr const char* kCaptionLogin = "サーバにログイン中です...";
constexpr const char* kCaptionMatching = "対戦相手を探しています...";

}  // namespace svc

#pragma once
// The update check: the service publishes the newest client version as a
// plain number at "/patchversion_webt.txt"; a number below 1048 means this
// client (1047) is the newest.
#include <string>

namespace svc {

constexpr int kClientVersion = 1047;
constexpr const char* kMsgUpdateAvailable =
    "最新のアップデータがあります。\nヴェルモラPCを終了し、ダウンロードページを開きますか？\n（強く推奨）";
constexpr const char* kMsgUpdateFailed =
    "アップデータの検索に失敗しました。\nアップデータの検索を自動で行いたくない場合はコンフィグから設定を変更して下さい。\n";

enum class UpdateResult { Newest, UpdateAvailable, Failed };
// The answer (status and body) of the version request.
UpdateResult ReadVersionAnswer(int status, const std::string& body, int* published);

}  // namespace svc

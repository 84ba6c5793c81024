#include "app/SaveData.h"

#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "app/ErrorReport.h"

namespace {
thread_local CSaveData* t_save = nullptr;
}

CSaveData& Save() {
    if (t_save != nullptr) return *t_save;
    static CSaveData save;
    return save;
}

CSaveData* BindSave(CSaveData* save) {
    CSaveData* was = t_save;
    t_save = save;
    return was;
}

namespace {

void PutInt(unsigned char* at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    at[0] = static_cast<unsigned char>(u);
    at[1] = static_cast<unsigned char>(u >> 8);
    at[2] = static_cast<unsigned char>(u >> 16);
    at[3] = static_cast<unsigned char>(u >> 24);
}

// Text fields are copied whole (they are fixed CP932 fields already); the last
// byte is always written as 0 so that a reader finds a terminator.
void PutText(unsigned char* at, const char* field, std::size_t size) {
    std::memcpy(at, field, size);
    at[size - 1] = 0;
}

}  // namespace

void CSaveData::SerializeAccount(unsigned char out[kSaveFileSize]) const {
    std::memset(out, 0, kSaveFileSize);
    const AccountRecord& a = Account;
    PutInt(out + offsetof(AccountRecord, AccountPresent), a.AccountPresent);
    PutText(out + offsetof(AccountRecord, PlayerName), a.PlayerName, sizeof a.PlayerName);
    PutText(out + offsetof(AccountRecord, Account), a.Account, sizeof a.Account);
    // The password is a secret and never goes to disk in the clear. Nothing
    // reads the save file back (the account is entered again in each run), so
    // its field keeps its place and size but is written as 32 zero bytes; the
    // password itself stays in memory only.
    PutInt(out + offsetof(AccountRecord, UserId), a.UserId);
    PutInt(out + offsetof(AccountRecord, rank_id), a.rank_id);
    PutText(out + offsetof(AccountRecord, rank_name), a.rank_name, sizeof a.rank_name);
    PutInt(out + offsetof(AccountRecord, exp), a.exp);
    PutInt(out + offsetof(AccountRecord, wins), a.wins);
    PutInt(out + offsetof(AccountRecord, next_exp), a.next_exp);
    PutInt(out + offsetof(AccountRecord, demotion_count), a.demotion_count);
    PutText(out + offsetof(AccountRecord, title), a.title, sizeof a.title);
    PutInt(out + offsetof(AccountRecord, AskGuestRole), a.AskGuestRole);
}

int CSaveData::WriteSaveFile(const std::string& dir) {
    const std::string path = dir.empty() ? std::string(kSaveFileName) : dir + "/" + kSaveFileName;
    unsigned char bytes[kSaveFileSize];
    SerializeAccount(bytes);
    // Written whole beside the file, then put in its place: an interrupted
    // write never leaves a short or mixed account record behind.
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        ok = std::fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
        ok = std::fflush(f) == 0 && ok;
        ok = ::fsync(::fileno(f)) == 0 && ok;
        ok = (std::fclose(f) == 0) && ok;
        ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) std::remove(temp.c_str());
    }
    if (!ok) {
        WarnBox("データの保存に失敗しました。\nゲームをProgram Files以下に保存していないかご確認下さい。\n(%s)",
                path.c_str());
        return -1;
    }
    return 0;
}

void CSaveData::ClearProgress() { Progress = ProgressValues{}; }

void CSaveData::ResetResultRecords() {
    for (PlayerResultRecord& r : Results) r = PlayerResultRecord{};
}

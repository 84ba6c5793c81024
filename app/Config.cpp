/*
 * Loads and saves the player's settings between an ini file and the CConfig singleton, and picks
 * the key that opens the asset archives. BuildTable lists the int settings in two tables of
 * SettingEntry: each entry holds a pointer to its member, its section and key, its default and its
 * allowed range. LoadConfig builds the tables and works out the file path. If the file's version
 * differs, it keeps a backup and replaces the file with the shipped default. It then reads each
 * setting through CheckedSetting, reads the string options, and derives the volumes. SaveConfig
 * writes the same tables back.
 */
#include "app/Config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/ErrorReport.h"
#include "app/IniFile.h"
#include "platform/FileReader.h"
#include "platform/System.h"
#include "util/Sjis.h"

namespace {

// The shipped default settings inside the asset archives; ChooseArchiveKey also reads this file to
// test whether a key opens them.
constexpr const char* kDefaultIniArchivePath = "Baggage/Misc/DefaultSetting.ini";
constexpr const char* kDefaultProfileName = "名無し";
// The profile name is read up to 31 bytes and then cut to 7 characters.
constexpr std::size_t kProfileNameBytes = 31;
constexpr std::size_t kProfileNameChars = 7;

// snprintf writes at most size - 1 bytes plus a NUL, so a longer source is cut.
void CopyBounded(char* dst, std::size_t size, const std::string& src) {
    std::snprintf(dst, size, "%s", src.c_str());
}

// Replaces the file at path with the given bytes (through a temporary file).
int WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    // Everything is written to a temporary file that is then renamed over the target, so the
    // target keeps its old content if the write or close fails; on failure the temporary file is
    // removed.
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return -1;
    // An empty vector writes nothing but still creates an empty file.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose is checked as well, since buffered bytes are only written out there.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return -1;
    }
    return 0;
}

// True when something that is not a regular file sits at path.
bool IsSomethingElse(const std::string& path) {
    struct stat st {};
    // A missing path makes stat fail and returns false, so a first start with no settings file is
    // not reported.
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Keeps a settings file about to be replaced as "<file>.<version>.bak".
void KeepBackup(const std::string& path, int version) {
    std::vector<unsigned char> bytes;
    // A directory or other non-file at path is not copied, and an unreadable file leaves no
    // backup. The name carries the version read from the file, e.g. x.ini of version 3 becomes
    // x.ini.3.bak, so backups of different versions do not replace each other.
    std::FILE* f = IsSomethingElse(path) ? nullptr : std::fopen(path.c_str(), "rb");
    if (f == nullptr) return;
    unsigned char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    const std::string backup = path + "." + std::to_string(version) + ".bak";
    if (WriteWholeFile(backup, bytes) == 0)
        plat::LogPrintf("config: %s is of version %d; kept as %s\n", path.c_str(), version, backup.c_str());
}

// A setting's value from the file: its default when absent, not a number or
// out of its range (the last two noted in the log).
int CheckedSetting(const CIniFile& ini, const SettingEntry& e) {
    // An absent key takes its default without a log line; only present values are checked.
    if (!ini.Has(e.section, e.key)) return e.defaultValue;
    const std::string text = ini.GetString(e.section, e.key, "");
    const int value = ini.GetInt(e.section, e.key, e.defaultValue);
    // A value counts as a number when it starts with a digit, or with a sign followed by a digit.
    // Example: "abc" or "-" gives the default with a log line; "7" goes on to the range check.
    const bool number = !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                          ((text[0] == '-' || text[0] == '+') && text.size() > 1 &&
                                           std::isdigit(static_cast<unsigned char>(text[1]))));
    if (!number) {
        plat::LogPrintf("config: [%s] %s=%s is not a number; using %d\n", e.section, e.key, text.c_str(),
                        e.defaultValue);
        return e.defaultValue;
    }
    // Example: PLAY_BGM=9 is outside 0..8, so the default 6 is used and the log notes it.
    if (value < e.minValue || value > e.maxValue) {
        plat::LogPrintf("config: [%s] %s=%d is outside %d..%d; using %d\n", e.section, e.key, value, e.minValue,
                        e.maxValue, e.defaultValue);
        return e.defaultValue;
    }
    return value;
}

// Copies the shipped default settings over the user's file.
int ReplaceWithDefault(const std::string& iniPath) {
    std::vector<unsigned char> bytes;
    // Fails when the default file cannot be read from the archives, leaving the user's file as it
    // was.
    if (!plat::ReadFileBytes(kDefaultIniArchivePath, &bytes)) return -1;
    return WriteWholeFile(iniPath, bytes);
}

}  // namespace

// One shared instance, created on first use.
CConfig& Cfg() {
    static CConfig config;
    return config;
}

void CConfig::BuildTable() {
    struct Row {
        int* value;
        int def;
        const char* section;
        const char* key;
        int min, max;
    };
    // Switches are 0 or 1; choices and volumes have the configuration
    // screen's steps; the window size is one of the nine magnifications.
    const Row rows[] = {
        {&UsingPortNumber, 12900, "USER", "UsingPortNumber", 1, 65535},
        {&USE_UPNP, 0, "USER", "USE_UPNP", 0, 1},
        {&AUTO_UPDATE, 0, "USER", "AUTO_UPDATE", 0, 1},
        {&UseDoubleToSelect, 0, "INPUT", "UseDoubleToSelect", 0, 1},
        {&UseDragToAction, 0, "INPUT", "UseDragToAction", 0, 1},
        {&AreaSelectMode, 0, "INPUT", "AreaSelectMode", 0, 2},
        {&InvertLeftRight, 0, "INPUT", "InvertLeftRight", 0, 1},
        {&Show_MiniCardHint, 1, "MISC", "Show_MiniCardHint", 0, 1},
        {&CoinShowMode, 1, "MISC", "CoinShowMode", 0, 1},
        {&ShowCautionWithNoLink, 1, "MISC", "ShowCautionWithNoLink", 0, 1},
        {&ShowPlayerName, 1, "MISC", "ShowPlayerName", 0, 1},
        {&WindowSize, 0, "MISC", "WindowSize", 0, 8},
        {&HAND_ELIMINATION, 0, "OPTION", "HAND_ELIMINATION", 0, 1},
        {&PLAY_BGM, 6, "OPTION", "PLAY_BGM", 0, 8},
        {&PLAY_SE, 7, "OPTION", "PLAY_SE", 0, 8},
        {&CPU_THINKSPEED, 1, "OPTION", "CPU_THINKSPEED", 0, 2},
        {&LOG_SPEED, 1, "OPTION", "LOG_SPEED", 0, 2},
        {&COM_LEVEL, 0, "OPTION", "COM_LEVEL", 0, 2},
        {&FORCE_HOST, 0, "OPTION", "FORCE_HOST", 0, 1},
        {&USE_PAD, 1, "OPTION", "USE_PAD", 0, 1},
        {&SAVE_SS_AS_JPG, 0, "OPTION", "SAVE_SS_AS_JPG", 0, 1},
        {&BGM_LOOPPLAY, 0, "OPTION", "BGM_LOOPPLAY", 0, 1},
    };
    // A second table with the same form; LoadConfig and SaveConfig handle both tables alike.
    const Row own[] = {
        {&NET_TIMEOUT_GAME, 10, "OPTION", "NET_TIMEOUT_GAME", 2, 600},
        {&NET_TIMEOUT_LOBBY, 30, "OPTION", "NET_TIMEOUT_LOBBY", 2, 600},
        {&TURN_LIMIT, 0, "OPTION", "TURN_LIMIT", 0, 600},
        {&ALLOW_REJOIN, 0, "OPTION", "ALLOW_REJOIN", 0, 1},
    };
    // Each entry keeps a pointer to the member it sets, so the tables belong to this object.
    // Section and key names are copied into fixed arrays and cut if too long. A second call
    // rebuilds both tables from scratch.
    auto fill = [](std::vector<SettingEntry>& table, const Row* begin, const Row* end) {
        table.clear();
        for (const Row* r = begin; r != end; ++r) {
            SettingEntry e{};
            e.value = r->value;
            e.defaultValue = r->def;
            std::snprintf(e.section, sizeof e.section, "%s", r->section);
            std::snprintf(e.key, sizeof e.key, "%s", r->key);
            e.minValue = r->min;
            e.maxValue = r->max;
            table.push_back(e);
        }
    };
    fill(Table, std::begin(rows), std::end(rows));
    fill(OwnTable, std::begin(own), std::end(own));
}

int CConfig::LoadConfig(const std::string& dir) {
    // The tables are built first because the reads below go through them.
    BuildTable();

    std::string base = dir;
    // An empty dir means the working directory, or "." when that cannot be found.
    if (base.empty()) {
        char cwd[PATH_MAX];
        base = getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string(".");
    }
    CopyBounded(CurrentDir, sizeof CurrentDir, base);
    IniFilePath = base + "/" + kIniFileName;
    CopyBounded(IniPath, sizeof IniPath, IniFilePath);

    CIniFile ini;
    const bool present = ini.Load(IniFilePath) == 0;
    if (!present && IsSomethingElse(IniFilePath))
        plat::LogPrintf("config: %s is not a file; the settings take their defaults\n", IniFilePath.c_str());
    const int version = ini.GetInt("MISC", "IniVersionData", 0);
    // When the version differs, the old file is backed up and replaced with the shipped default.
    // The file is then reloaded, so the reads below see the default settings. If the replace
    // fails, a warning box is shown and the values come from the file as it is.
    if (version != kIniVersion) {
        // The player's old settings stay beside the new file.
        if (present) KeepBackup(IniFilePath, version);
        if (ReplaceWithDefault(IniFilePath) != 0) WarnBox("コンフィグファイルの更新に失敗しました。");
        ini.Load(IniFilePath);
    }

    std::memset(ProfileName, 0, sizeof ProfileName);
    std::string name = ini.GetString("USER", "PROFILE_NAME", kDefaultProfileName, kProfileNameBytes);
    // An empty name, or one of only spaces and tabs, becomes the default name.
    if (name.find_first_not_of(" \t") == std::string::npos) name = kDefaultProfileName;  // no empty name
    // The name read up to kProfileNameBytes bytes is then cut by characters to kProfileNameChars.
    CopyBounded(ProfileName, sizeof ProfileName, sjis::CutToChars(name, kProfileNameChars));

    // A bad value falls back to its default, and CheckedSetting notes it in the log.
    for (const SettingEntry& e : Table) *e.value = CheckedSetting(ini, e);
    for (const SettingEntry& e : OwnTable) *e.value = CheckedSetting(ini, e);

    // An empty key in the file counts as absent and takes kDefaultArchiveKey; the same holds for
    // SERVICE_URL and SUPPORT_SITE below.
    ArchiveKey = ini.GetString("ASSET", "ArchiveKey", kDefaultArchiveKey);
    if (ArchiveKey.empty()) ArchiveKey = kDefaultArchiveKey;
    // A switch of ours beside the settings table: anything but 1 is off.
    CPU_LOOKAHEAD = ini.GetInt("OPTION", "CPU_LOOKAHEAD", 0) == 1 ? 1 : 0;
    SERVICE_URL = ini.GetString("OPTION", "SERVICE_URL", kDefaultServiceUrl);
    if (SERVICE_URL.empty()) SERVICE_URL = kDefaultServiceUrl;
    SERVICE_CA_FILE = ini.GetString("OPTION", "SERVICE_CA_FILE", "");
    // As with CPU_LOOKAHEAD, only a value of exactly 1 turns it on.
    SERVICE_ALLOW_HTTP = ini.GetInt("OPTION", "SERVICE_ALLOW_HTTP", 0) == 1 ? 1 : 0;
    SUPPORT_SITE = ini.GetString("OPTION", "SUPPORT_SITE", kDefaultSupportSite);
    if (SUPPORT_SITE.empty()) SUPPORT_SITE = kDefaultSupportSite;

    // Volumes are derived last, from the PLAY_BGM and PLAY_SE values just read.
    ApplyVolumes();
    return 0;
}

int CConfig::SaveConfig() {
    // Without a path set by LoadConfig there is nowhere to save.
    if (IniFilePath.empty()) return -1;
    if (Table.empty()) BuildTable();
    CIniFile ini;
    // The file's current content is loaded first and the values are set over it.
    ini.Load(IniFilePath);
    ini.SetString("USER", "PROFILE_NAME", ProfileName);
    for (const SettingEntry& e : Table) ini.SetInt(e.section, e.key, *e.value);
    for (const SettingEntry& e : OwnTable) ini.SetInt(e.section, e.key, *e.value);
    ini.SetInt("OPTION", "CPU_LOOKAHEAD", CPU_LOOKAHEAD);
    // Optional strings and switches are written only when they differ from their defaults or are
    // set, so the file does not gain entries the player never changed.
    if (SERVICE_URL != kDefaultServiceUrl) ini.SetString("OPTION", "SERVICE_URL", SERVICE_URL);
    if (!SERVICE_CA_FILE.empty()) ini.SetString("OPTION", "SERVICE_CA_FILE", SERVICE_CA_FILE);
    if (SERVICE_ALLOW_HTTP) ini.SetInt("OPTION", "SERVICE_ALLOW_HTTP", 1);
    if (SUPPORT_SITE != kDefaultSupportSite) ini.SetString("OPTION", "SUPPORT_SITE", SUPPORT_SITE);
    // The archive key goes into the file only when the player changed it.
    if (!ArchiveKey.empty() && ArchiveKey != kDefaultArchiveKey) ini.SetString("ASSET", "ArchiveKey", ArchiveKey);
    return ini.Save(IniFilePath);
}

// The switch is cleared in memory even when there is no file; only that one key is written.
int CConfig::DisableUpnp() {
    USE_UPNP = 0;
    if (IniFilePath.empty()) return -1;
    return ini::WriteString(IniFilePath, "USER", "USE_UPNP", "0");
}

namespace {
// 2^level for a level above 0, 0 otherwise (a negative level would be a
// fraction below 1). Levels beyond the int range saturate.
int VolumeOf(int level) {
    // Example: level 6 gives 64, 8 gives 256, 0 or -2 gives 0. Levels of 31 and above would shift
    // past the range of int, so they give INT_MAX.
    if (level <= 0) return 0;
    if (level >= 31) return INT_MAX;
    return 1 << level;
}
}  // namespace

void CConfig::ApplyVolumes() {
    BgmVolume = VolumeOf(PLAY_BGM);
    SeVolume = VolumeOf(PLAY_SE);
}

std::string ReadArchiveKey(const std::string& iniPath) {
    // An empty key in the file falls back to the default, as in LoadConfig.
    std::string key = ini::ReadString(iniPath, "ASSET", "ArchiveKey", kDefaultArchiveKey);
    return key.empty() ? std::string(kDefaultArchiveKey) : key;
}

std::string ChooseArchiveKey(const std::string& iniPath, std::string* warning) {
    if (warning) warning->clear();
    const std::string key = ReadArchiveKey(iniPath);
    // The default key is returned without probing the archives.
    if (key == kDefaultArchiveKey) return key;
    // Each probe changes the platform's archive settings, so the settings in force are kept here
    // and restored before returning.
    const plat::ArchiveSettings saved = plat::GetArchiveSettings();
    auto opens = [&](const std::string& k) {
        plat::ArchiveSettings s = saved;
        s.key = k;
        plat::SetArchiveSettings(s);
        std::vector<unsigned char> bytes;
        return plat::ReadFileBytes(kDefaultIniArchivePath, &bytes);
    };
    std::string chosen = key;
    // The configured key is dropped only when it fails and the default works; if neither key opens
    // the archives, the configured key is kept.
    if (!opens(key) && opens(kDefaultArchiveKey)) {
        chosen = kDefaultArchiveKey;
        plat::LogPrintf("config: the archives do not open with the key of [ASSET] ArchiveKey in %s; the default key opens them\n",
                        iniPath.c_str());
        if (warning)
            *warning = "設定ファイル Vellmorapc.ini の [ASSET] ArchiveKey の鍵ではデータを開けません。\n"
                       "既定の鍵で開きます。";
    }
    plat::SetArchiveSettings(saved);
    return chosen;
}

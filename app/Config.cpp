#include "app/Config.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/ErrorReport.h"
#include "app/IniFile.h"
#include "platform/FileReader.h"
#include "util/Sjis.h"

namespace {

constexpr const char* kDefaultIniArchivePath = "Baggage/Misc/DefaultSetting.ini";
constexpr const char* kDefaultProfileName = "名無し";
constexpr std::size_t kProfileNameBytes = 31;
constexpr std::size_t kProfileNameChars = 7;

void CopyBounded(char* dst, std::size_t size, const std::string& src) {
    std::snprintf(dst, size, "%s", src.c_str());
}

// Replaces the file at path with the given bytes (through a temporary file).
int WriteWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr) return -1;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return -1;
    }
    return 0;
}

// Copies the shipped default settings over the user's file.
int ReplaceWithDefault(const std::string& iniPath) {
    std::vector<unsigned char> bytes;
    if (!plat::ReadFileBytes(kDefaultIniArchivePath, &bytes)) return -1;
    return WriteWholeFile(iniPath, bytes);
}

}  // namespace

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
    };
    const Row rows[] = {
        {&UsingPortNumber, 12900, "USER", "UsingPortNumber"},
        {&USE_UPNP, 0, "USER", "USE_UPNP"},
        {&AUTO_UPDATE, 0, "USER", "AUTO_UPDATE"},
        {&UseDoubleToSelect, 0, "INPUT", "UseDoubleToSelect"},
        {&UseDragToAction, 0, "INPUT", "UseDragToAction"},
        {&AreaSelectMode, 0, "INPUT", "AreaSelectMode"},
        {&InvertLeftRight, 0, "INPUT", "InvertLeftRight"},
        {&Show_MiniCardHint, 1, "MISC", "Show_MiniCardHint"},
        {&CoinShowMode, 1, "MISC", "CoinShowMode"},
        {&ShowCautionWithNoLink, 1, "MISC", "ShowCautionWithNoLink"},
        {&ShowPlayerName, 1, "MISC", "ShowPlayerName"},
        {&WindowSize, 0, "MISC", "WindowSize"},
        {&HAND_ELIMINATION, 0, "OPTION", "HAND_ELIMINATION"},
        {&PLAY_BGM, 6, "OPTION", "PLAY_BGM"},
        {&PLAY_SE, 7, "OPTION", "PLAY_SE"},
        {&CPU_THINKSPEED, 1, "OPTION", "CPU_THINKSPEED"},
        {&LOG_SPEED, 1, "OPTION", "LOG_SPEED"},
        {&COM_LEVEL, 0, "OPTION", "COM_LEVEL"},
        {&FORCE_HOST, 0, "OPTION", "FORCE_HOST"},
        {&USE_PAD, 1, "OPTION", "USE_PAD"},
        {&SAVE_SS_AS_JPG, 0, "OPTION", "SAVE_SS_AS_JPG"},
        {&BGM_LOOPPLAY, 0, "OPTION", "BGM_LOOPPLAY"},
    };
    Table.clear();
    Table.reserve(std::size(rows));
    for (const Row& r : rows) {
        SettingEntry e{};
        e.value = r.value;
        e.defaultValue = r.def;
        std::snprintf(e.section, sizeof e.section, "%s", r.section);
        std::snprintf(e.key, sizeof e.key, "%s", r.key);
        Table.push_back(e);
    }
}

int CConfig::LoadConfig(const std::string& dir) {
    BuildTable();

    std::string base = dir;
    if (base.empty()) {
        char cwd[PATH_MAX];
        base = getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string(".");
    }
    CopyBounded(CurrentDir, sizeof CurrentDir, base);
    IniFilePath = base + "/" + kIniFileName;
    CopyBounded(IniPath, sizeof IniPath, IniFilePath);

    CIniFile ini;
    ini.Load(IniFilePath);
    if (ini.GetInt("MISC", "IniVersionData", 0) != kIniVersion) {
        if (ReplaceWithDefault(IniFilePath) != 0) WarnBox("コンフィグファイルの更新に失敗しました。");
        ini.Load(IniFilePath);
    }

    std::memset(ProfileName, 0, sizeof ProfileName);
    std::string name = ini.GetString("USER", "PROFILE_NAME", kDefaultProfileName, kProfileNameBytes);
    CopyBounded(ProfileName, sizeof ProfileName, sjis::CutToChars(name, kProfileNameChars));

    for (const SettingEntry& e : Table) *e.value = ini.GetInt(e.section, e.key, e.defaultValue);

    ArchiveKey = ini.GetString("ASSET", "ArchiveKey", kDefaultArchiveKey);
    if (ArchiveKey.empty()) ArchiveKey = kDefaultArchiveKey;
    // A switch of ours beside the settings table: anything but 1 is off.
    CPU_LOOKAHEAD = ini.GetInt("OPTION", "CPU_LOOKAHEAD", 0) == 1 ? 1 : 0;

    ApplyVolumes();
    return 0;
}

int CConfig::SaveConfig() {
    if (IniFilePath.empty()) return -1;
    if (Table.empty()) BuildTable();
    CIniFile ini;
    ini.Load(IniFilePath);
    ini.SetString("USER", "PROFILE_NAME", ProfileName);
    for (const SettingEntry& e : Table) ini.SetInt(e.section, e.key, *e.value);
    ini.SetInt("OPTION", "CPU_LOOKAHEAD", CPU_LOOKAHEAD);
    return ini.Save(IniFilePath);
}

int CConfig::DisableUpnp() {
    USE_UPNP = 0;
    if (IniFilePath.empty()) return -1;
    return ini::WriteString(IniFilePath, "USER", "USE_UPNP", "0");
}

namespace {
// 2^level for a level above 0, 0 otherwise (a negative level would be a
// fraction below 1). Levels beyond the int range saturate.
int VolumeOf(int level) {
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
    std::string key = ini::ReadString(iniPath, "ASSET", "ArchiveKey", kDefaultArchiveKey);
    return key.empty() ? std::string(kDefaultArchiveKey) : key;
}

#pragma once
// The user's settings: "Vellmorapc.ini" in the game folder, replaced by the
// shipped "Baggage/Misc/DefaultSetting.ini" when missing or of another version.
#include <string>
#include <vector>

struct SettingEntry {
    int* value;
    int defaultValue;
    char section[12];
    char key[32];
    // The values the setting can take; a value outside them is read as the default.
    int minValue;
    int maxValue;
};

constexpr const char* kDefaultServiceUrl = "https://match.vellmora.example";
// The maker's web site, where the download page of an update is (a placeholder
// until the game has one: point SUPPORT_SITE at it).
constexpr const char* kDefaultSupportSite = "https://www.vellmora.example";

class CConfig {
public:
    static constexpr int kIniVersion = 107;

    std::vector<SettingEntry> Table;
    int Reserved0 = 0;
    int BgmVolume = 0;            // 2^PLAY_BGM, 0 when off
    int SeVolume = 0;             // 2^PLAY_SE, 0 when off
    int PLAY_BGM = 6, PLAY_SE = 7, COM_LEVEL = 0;
    int Reserved1 = 0, Reserved2 = 0;
    int HAND_ELIMINATION = 0, USE_UPNP = 0, CPU_THINKSPEED = 1, LOG_SPEED = 1;
    int FORCE_HOST = 0, USE_PAD = 1, SAVE_SS_AS_JPG = 0, BGM_LOOPPLAY = 0;
    int Reserved3 = 0;
    int AUTO_UPDATE = 0, UsingPortNumber = 12900, Show_MiniCardHint = 1, CoinShowMode = 1;
    int ShowPlayerName = 1, ShowCautionWithNoLink = 1, UseDoubleToSelect = 0;
    int UseDragToAction = 0, InvertLeftRight = 0, AreaSelectMode = 0, WindowSize = 0;
    // Computer players try their purchases on copies of the game before
    // they buy (0 off, 1 on); their profiles stay the level's.
    int CPU_LOOKAHEAD = 0;
    // Network play, settings of ours beside the table (section OPTION):
    // seconds of silence after which a machine counts as lost, in a game
    // and in the lobby; a host's time limit per decision of a person
    // (0 none); whether a player may come back to its seat after the
    // reconnection window (0/1).
    int NET_TIMEOUT_GAME = 10, NET_TIMEOUT_LOBBY = 30, TURN_LIMIT = 0, ALLOW_REJOIN = 0;
    // The matching service of Internet play (section OPTION): its address,
    // a file of extra trusted certificates (PEM, "" none) and whether plain
    // HTTP may be used to a service on another machine (0/1; a service on
    // this machine may always be reached over plain HTTP).
    std::string SERVICE_URL = kDefaultServiceUrl;
    std::string SERVICE_CA_FILE;
    int SERVICE_ALLOW_HTTP = 0;
    std::string SUPPORT_SITE = kDefaultSupportSite;
    // Their rows: read and written like the table's, with the same range checks.
    std::vector<SettingEntry> OwnTable;
    char CurrentDir[260] = {};
    char IniPath[260] = {};
    char ProfileName[64] = {};    // UTF-8 inside the program, at most 7 characters
    // Archive key of the asset archives (ASSET ArchiveKey); not part of the table.
    std::string ArchiveKey = "qalvintesur";

    // Full path of the INI file (IniPath is its bounded copy).
    std::string IniFilePath;

    // dir: the game folder ("" = the process's current directory).
    int LoadConfig(const std::string& dir = "");
    int SaveConfig();
    int DisableUpnp();
    void ApplyVolumes();

private:
    void BuildTable();
};

CConfig& Cfg();

// Name of the user's INI file in the game folder.
constexpr const char* kIniFileName = "Vellmorapc.ini";
constexpr const char* kDefaultArchiveKey = "qalvintesur";
// The asset archives' key (ASSET ArchiveKey) read straight from the user's INI
// file on disk; the default key when the file or the key is missing. Needed
// before the archives, and with them the default INI file, can be opened.
std::string ReadArchiveKey(const std::string& iniPath);
// The key to open the archives with: the setting's, unless the archives do
// not open with it while they do with the default key; then the default key,
// and *warning says so (empty otherwise). Leaves the archive settings as they were.
std::string ChooseArchiveKey(const std::string& iniPath, std::string* warning);

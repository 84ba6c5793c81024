#pragma once
// The replay of a game: its start record, its seats and every game record in
// the order this machine applied (or dropped) it. Written beside the battle
// log ("BattleLog_YYYYMMDD_NN.replay"); `vellmora --replay FILE` plays it
// again and ends with the same world.
//
// File layout (little-endian, byte-exact): "VMRP", version (u32 = 1), the
// start record, the seat count (u32, at most 4) and per seat its number,
// computer flag and user id (u32 each) and its name (32 bytes, CP932,
// zero-padded), then the record count (u32) and the records. A record is its
// kind and sender (zigzag varints), its text up to the last non-zero byte
// (a varint length and the bytes) and its values up to the last non-zero one
// (a varint count and zigzag varints): about a dozen bytes a record.
#include <cstdint>
#include <string>
#include <vector>

#include "app/EvPack.h"

struct ReplaySeat {
    int Number = 0;
    int Cpu = 0;
    int UserId = 0;
    std::string Name;   // UTF-8
};

struct GameReplay {
    EvPack Start;                     // the start record (kind 24)
    std::vector<ReplaySeat> Seats;
    std::vector<EvPack> Records;      // in the order they were applied
};

namespace replay {
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kMaxRecords = 4000000;   // a game that long is not a game
}  // namespace replay

// 0, or -1 with a message that names the file.
int WriteReplayFile(const GameReplay& replay, const std::string& path, std::string* error);
// 0, or -1 with a message that names the file and what is wrong with it.
int ReadReplayFile(const std::string& path, GameReplay* replay, std::string* error);
// The same layout in memory (a host sends a returning player the game so far
// in it). DecodeReplay names the data `name` in its messages.
std::string EncodeReplay(const GameReplay& replay);
int DecodeReplay(const std::string& data, const std::string& name, GameReplay* replay, std::string* error);
// The replay path that goes with a battle log path (".txt" becomes ".replay").
std::string ReplayPathFor(const std::string& battleLogPath);

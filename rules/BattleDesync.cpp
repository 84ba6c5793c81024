// Desync detection of the turn engine: the world checksum and its parts on
// the end-of-turn record, and what a machine does when another machine's
// checksum does not match its own.
#include <string>

#include "app/ErrorReport.h"
#include "platform/System.h"
#include "record/DesyncReport.h"
#include "record/GameRecord.h"
#include "rules/Battle.h"
#include "rules/EventKinds.h"
#include "rules/Network.h"
#include "rules/WorldDigest.h"

std::uint32_t CBattle::Checksum() const { return ComputeWorldDigest(*this).Whole(); }

void CBattle::NoteTurnStart() { TurnStartDigest = ComputeWorldDigest(*this); }

EvPack CBattle::EndTurnRecord(int playerNumber, int mode, bool carryChecksum) const {
    EvPack rec;
    rec.Kind = EVKIND::END_TURN;
    rec.Value[0] = playerNumber;
    rec.Value[1] = mode;
    rec.Lifetime = kHeldLifetime;
    if (carryChecksum && TurnStartDigest.Parts[0] != 0) {
        rec.Value[DIGEST::kWholeValue] = static_cast<std::int32_t>(TurnStartDigest.Whole());
        TurnStartDigest.ToRecord(&rec);
    }
    return rec;
}

int CBattle::RaiseEndTurn(int playerNumber, int mode, bool carryChecksum) const {
    return RaiseRecord(EVKIND::END_TURN, EndTurnRecord(playerNumber, mode, carryChecksum),
                       RelayCodeOf(EVKIND::END_TURN));
}

int CBattle::VerifyChecksum(int carried, int playerNumber) {
    EvPack rec;
    rec.Kind = EVKIND::END_TURN;
    rec.Value[0] = playerNumber;
    rec.Value[DIGEST::kWholeValue] = carried;
    return VerifyChecksum(rec);
}

int CBattle::VerifyChecksum(const EvPack& endTurn) {
    const auto carried = static_cast<std::uint32_t>(endTurn.Value[DIGEST::kWholeValue]);
    if (carried == 0 || TurnStartDigest.Parts[0] == 0) return 0;
    const WorldDigest& local = TurnStartDigest;
    const std::uint32_t own = local.Whole();
    if (own == carried) return 0;
    ++DesyncCount;

    const WorldDigest theirs = WorldDigest::FromRecord(endTurn);
    const int part = FirstDifferingPart(theirs, local);
    const char* partName = DigestPartName(part);
    const std::uint32_t partCarried = part >= 0 ? theirs.Parts[static_cast<std::size_t>(part)] : carried;
    const std::uint32_t partOwn = part >= 0 ? local.Parts[static_cast<std::size_t>(part)] : own;
    const int seat = endTurn.Value[0];

    // One report file per game, however many mismatches follow: a peer that
    // keeps sending wrong checksums cannot fill the disk.
    std::string reportPath;
    if (DesyncCount == 1 && RecordEnabled()) {
        if (WriteDesyncReport(DesyncReportText(*this, endTurn, local), &reportPath) != 0) reportPath = "(not written)";
    }

    plat::LogPrintf("desync: round %d turn %d seat %d from machine %d: %s differs (carried %08X own %08X), "
                    "checksum %08X/%08X%s%s\n",
                    RoundCounter, TurnCounter, seat, endTurn.Sender, partName, partCarried, partOwn, carried, own,
                    reportPath.empty() ? "" : ", report ", reportPath.c_str());
    RecordLine(gamerecord::kCodeOther, 0, seat, "DESYNC R%d T%d P%d %s %08X/%08X", RoundCounter, TurnCounter, seat,
               partName, carried, own);

    // Anything another machine sends must never open a box; in a game
    // without other machines a mismatch is this machine's own fault.
    const bool otherMachines = IsNetworkGame() && !Network->LocalOnly();
    if (DesyncCount == 1 && !otherMachines)
        ReportFatal("CBattle::VerifyChecksum", __LINE__, "モプシーが世界のずれに気付きました。(%08X/%08X) %s", carried,
                    own, partName);
    return -1;
}

#!/usr/bin/env python3
"""Tunes the market-card purchase weights of a computer player profile by
self-play.

Each round plays `--games` games on every supply set with `vellmora --balance`
(all seats use the profile being tuned), reads the per-card figures of the
whole run, and moves the `Buy_` weight of every market card whose purchase
share is outside the wanted band: a card bought in too few games gets a higher
priority, one bought in nearly every game and whose buyers win too often gets a
lower one, and one bought in nearly every game whose buyers lose gets a lower
limit (fewer copies a deck). The weights stay data: the result is written into the profile file
(`--write`) or printed.

    tools/tune_profiles.py --vellmora build/vellmora --profile 02_Royalmaid \\
        --games 100 --rounds 6 --write

The card figures that no weight can mend (a card whose buyers lose however
often it is bought) are listed at the end for the card master's author.
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def read_profile(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")


def buy_rows(lines):
    """{card identifier: (line index, weight, limit)} of the Buy_ rows."""
    rows = {}
    for i, line in enumerate(lines):
        f = line.split(",")
        if len(f) >= 3 and f[0].startswith("Buy_"):
            rows[f[0][4:]] = (i, int(f[1]), int(f[2]))
    return rows


def set_buy(lines, index, weight, limit):
    f = lines[index].split(",")
    f[1], f[2] = str(weight), str(limit)
    lines[index] = ",".join(f)


def run_balance(args, data_dir, csv_path):
    cmd = [args.vellmora, "--balance", str(args.games), "--players", str(args.players), "--seed", str(args.seed),
           "--jobs", str(args.jobs), "--profiles", args.profile, "--data", data_dir, "--balance-csv", csv_path]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   cwd=os.path.dirname(os.path.abspath(args.vellmora)))
    cards, summary = {}, {}
    with open(csv_path, encoding="utf-8") as f:
        for row in csv.DictReader(f):
            if row["set"] != "0":
                continue
            if row["section"] == "card":
                cards[row["key"]] = row
            elif row["section"] == "position" and row["key"] == "1":
                summary["first"] = float(row["win_rate"] or 0)
    return cards, summary


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--vellmora", default=os.path.join(ROOT, "build", "vellmora"))
    ap.add_argument("--data", default=os.path.join(ROOT, "data"), help="plain data folder to start from")
    ap.add_argument("--profile", default="02_Royalmaid")
    ap.add_argument("--games", type=int, default=100, help="games per supply set and round")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--players", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--low", type=float, default=0.35, help="least share of games a card is bought in")
    ap.add_argument("--high-win", type=float, default=0.42, help="buyers' win rate above which a common card is bought less")
    ap.add_argument("--low-win", type=float, default=0.15, help="buyers' win rate below which a common card's limit drops")
    ap.add_argument("--step", type=int, default=30)
    ap.add_argument("--write", action="store_true", help="write the tuned weights into --data's profile")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="vm_tune_")
    try:
        shutil.copytree(args.data, os.path.join(work, "data"))
        data_dir = os.path.join(work, "data")
        profile_path = os.path.join(data_dir, "AICharacters", args.profile + ".csv")
        lines = read_profile(profile_path)
        rows = buy_rows(lines)
        cards = {}
        for r in range(args.rounds):
            cards, summary = run_balance(args, data_dir, os.path.join(work, "balance.csv"))
            changed = 0
            for name, c in cards.items():
                if name not in rows or rows[name][1] >= 10000:   # the rare cards keep their fixed priority
                    continue
                index, weight, limit = rows[name]
                share, rate = float(c["share"] or 0), float(c["win_rate"] or 0)
                if share < args.low:
                    weight, limit = weight + args.step, max(limit, 1)
                elif share > 0.9 and rate > args.high_win:
                    weight = max(0, weight - args.step)
                elif share > 0.9 and rate < args.low_win and limit > 1:
                    limit -= 1   # bought by nearly everyone and losing: fewer copies a deck
                else:
                    continue
                rows[name] = (index, weight, limit)
                set_buy(lines, index, weight, limit)
                changed += 1
            with open(profile_path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            low = sum(1 for c in cards.values() if float(c["share"] or 0) < args.low)
            print(f"round {r + 1}: first player wins {summary.get('first', 0):.3f}, "
                  f"{low} cards bought in fewer than {args.low:.0%} of games, {changed} weights moved", flush=True)
            if changed == 0:
                break
        print("\ncard                bought   used  buyers_win  weight,limit")
        for name, c in sorted(cards.items(), key=lambda kv: float(kv[1]["share"] or 0)):
            w = rows.get(name, (0, 0, 0))
            flag = ""
            rate = float(c["win_rate"] or 0)
            if rate < 0.15 or rate > 0.45:
                flag = "  <- buyers' win rate out of 15..45 %: a card master matter"
            print(f"{name:18} {float(c['share'] or 0):7.3f} {float(c['used_share'] or 0):6.3f} {rate:10.3f}  "
                  f"{w[1]},{w[2]}{flag}")
        if args.write:
            shutil.copy(profile_path, os.path.join(args.data, "AICharacters", args.profile + ".csv"))
            print(f"\nwrote {os.path.join(args.data, 'AICharacters', args.profile + '.csv')}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# Reads the program's own pcapng captures in tshark with the Wireshark
# dissector (dist/wireshark/tarvel.lua) and compares what it shows with the
# tables in tests/dist/wireshark: each capture is made by the program
# (--convert) from an XML capture there; each table is the tab-separated
# output of `tshark -T fields`, its header line naming the fields shown.
# A difference is printed as a diff, the table's lines with "-", tshark's
# with "+".
#
#   dissector-check.sh TSHARK PROGRAM SOURCE_DIR
set -euo pipefail
usage="usage: dissector-check.sh TSHARK PROGRAM SOURCE_DIR"
tshark=${1:?$usage}
program=${2:?$usage}
source=${3:?$usage}
dissector=$source/dist/wireshark/tarvel.lua
tables=$source/tests/dist/wireshark

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Neither the user's Wireshark preferences (a changed timeout) nor a
# personal copy of the dissector are read.
export HOME=$work XDG_CONFIG_HOME=$work/config
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# convert XML PCAPNG: the program's conversion, or the end of the test.
convert() {
    if ! "$program" --convert "$1" "$2"; then
        echo "FAIL: the program cannot convert ${1##*/}" >&2
        exit 1
    fi
}

# check NAME CAPTURE TABLE [TSHARK OPTION...]
check() {
    local name=$1 capture=$2 table=$3
    shift 3
    local names fields=() field
    IFS=$'\t' read -r -a names <"$table"
    for field in "${names[@]}"; do
        fields+=(-e "$field")
    done
    echo "== $name"
    if ! "$tshark" -2 -X "lua_script:$dissector" -r "$capture" "$@" \
        -T fields -E header=y "${fields[@]}" >"$work/$name.out" 2>"$work/$name.err"; then
        cat "$work/$name.err" >&2
        fail "$name: tshark could not read the capture"
        return
    fi
    # A script that fails to load, or a dissection that fails, shows as a
    # Lua error while tshark goes on without it.
    if grep -q "Lua" "$work/$name.err"; then
        cat "$work/$name.err" >&2
        fail "$name: the dissector reports a Lua error"
    fi
    diff -u "$table" "$work/$name.out" >&2 || fail "$name: tshark shows other fields than ${table##*/}"
}

# Frames valid and invalid in every way, from 2 bytes up; thermometer lines
# received and sent; other lines; with the direction and CRC flags the
# program writes.
convert "$tables/datagrams.xml" "$work/datagrams.pcapng"
check datagrams "$work/datagrams.pcapng" "$tables/datagrams.tsv"

# Requests and answers with known times: answered, answered exactly at the
# timeout, a millisecond too late, unsolicited, superseded, interleaved.
convert "$tables/pairing.xml" "$work/pairing.pcapng"
check pairing "$work/pairing.pcapng" "$tables/pairing.tsv"
check pairing_timeout_200ms "$work/pairing.pcapng" "$tables/pairing-200ms.tsv" \
    -o tarvel.timeout:200

# Datagrams without a time are neither requests nor answers. In a file with
# none, tshark's first pass (which reads no packet comments) knows them by
# their time; between timed ones only by their comment, which tshark reads
# in its first pass when it filters, as Wireshark always does.
convert "$tables/untimed.xml" "$work/untimed.pcapng"
check untimed "$work/untimed.pcapng" "$tables/untimed.tsv"
convert "$tables/partly-timed.xml" "$work/partly-timed.pcapng"
check partly_timed "$work/partly-timed.pcapng" "$tables/partly-timed.tsv" -Y tarvel

# A datagram too long for one packet: a frame of 600000 bytes, in three
# pieces (LEN cannot count them), then a short one.
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<data><datagram direction="Rx" data="2A61FFFF010223'
    head -c 599991 /dev/zero | tr '\0' 'A' | sed 's/A/41/g'
    printf '000D" valid="False" time="2026-12-13T21:50:00.000Z"></datagram>'
    printf '<datagram direction="Rx" data="2A6100050101105D0D" valid="True" time="2026-12-13T21:50:00.010Z"></datagram></data>\r\n'
} >"$work/long.xml"
convert "$work/long.xml" "$work/long.pcapng"
check long "$work/long.pcapng" "$tables/long.tsv" -Y tarvel

if ((failures)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "tshark shows every capture as expected."

#!/usr/bin/env bash
# Bash completion: each mode offers its own actions, the platform options and
# their operands complete, and every action of the command line's option
# table is offered in some mode.
# Arguments: the completion file, the command line's source (its option
# table), an edition executable (its --help lists the platform options).
set -uo pipefail
completion=$(realpath "$1")
cmdline=$(realpath "$2")
exe=$(realpath "$3")
# shellcheck source=/dev/null
source "$completion"
compopt() { :; }  # only valid while bash itself completes
failed=0

# The words offered for a command line whose last word is being typed.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  if [[ $1 == ethburn-line ]]; then _ethburn_line; else _ethburn; fi
  echo " ${COMPREPLY[*]} "
}

# Case: the command line (the last word is being typed) | words that must be
# offered | words that must not.
check() {
  local line=$1 want=$2 not=$3 got w
  read -ra words <<<"$line"
  [[ $line == *" " ]] && words+=("")
  got=$(offered "${words[@]}")
  for w in $want; do
    [[ $got == *" $w "* ]] || { echo "FAIL '$line': $w not offered (offered:$got)"; failed=1; }
  done
  for w in $not; do
    [[ $got != *" $w "* ]] || { echo "FAIL '$line': $w offered"; failed=1; }
  done
}

cd "$(mktemp -d)" && trap 'rm -rf "$PWD"' EXIT && touch board.json F3.cfg F3.map && mkdir clone
check "ethburn " "/eeprom /efuse /flash /w /r /# /advance" "/wr /daship --log"
check "ethburn /flash " "/wr /updatefw /verify /dump /rd /er /info /scd /changekey /daship /cert /asf /efuse" "/r /l /d /de /w"
check "ethburn /FLASH /efuse " "/w /wr" "/de"
check "ethburn /flash /wr " "/NODASHMAC /NODASHIP /info" ""
check "ethburn /flash /dashmac 02 C0 DE 00 00 01 " "/HN" ""
check "ethburn /flash /asf " "on off" "/wr"
check "ethburn /flash /changekey " "/NKEY" "/wr"
check "ethburn /flash /hostname " "" "/wr /w"
check "g1burn /efuse " "/w /r /de /icinfo /ewgphy /clrpara /effreep /wroobnid" "/wr /l /b /daship /efuse"
check "f1burn /eeprom " "/w /r /d /b /l /c /nodeid /93c66 /eepsize" "/de /wr /effreep /clrpara"
check "p1burn " "/eeprom /w" "/efuse /flash"
check "ethburn --" "--programmer --version --help --log --lock-wait --capture --unbind --ledger --pool --ledger-add-pool" "/w"
check "ethburn --programmer " "internal sim:" ""
check "ethburn --sn-counter " "binary decimal" "/w"
check "ethburn --programmer sim:bo" "sim:board.json" ""
check "ethburn --capture cl" "clone" ""
check "ethburn --ledger-add-pool LINE3 F3" "F3.cfg" ""
check "ethburn /eeprom /cpcfg " "F3.cfg" "F3.map board.json"
check "ethburn /nodeid " "" "/w"
touch line.log
check "ethburn-line --" "--listen --ledger --shift-start --once --help" "--programmer"
check "ethburn-line --once " "line.log" ""
check "ethburn-line --listen " "" "line.log"
check "ethburn-line " "line.log" "/w"

# Every action of the option table (the options that take the action, flash
# or settings slot) is offered after one of the modes.
all="$(offered ethburn /eeprom "")$(offered ethburn /efuse "")$(offered ethburn /flash "")$(offered ethburn /flash /efuse "")"
actions=$(sed -n 's/^ *{"\(\/[^"]*\)", *k\(Action\|Flash\|Setting\|ActionOrWrite\)Slot,.*/\1/p' "$cmdline")
[ -n "$actions" ] || { echo "FAIL: no actions read from $cmdline"; failed=1; }
for a in $actions; do
  [[ $all == *" $a "* ]] || { echo "FAIL: the action $a is offered in no mode"; failed=1; }
done
# Every platform option that --help lists is offered after "--".
platform=$("$exe" --help </dev/null | sed -n 's/^  \(--[a-z-]*\).*/\1/p')
[ -n "$platform" ] || { echo "FAIL: no platform options in $exe --help"; failed=1; }
dashes=$(offered ethburn --)
for o in $platform; do
  [[ $dashes == *" $o "* ]] || { echo "FAIL: the platform option $o is not offered"; failed=1; }
done
[ $failed -eq 0 ] && echo "completion: passed"
exit $failed

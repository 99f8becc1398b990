#!/usr/bin/env bash
# A user's script over phonectl, as such scripts are written: the phone's battery level
# and state and a call's state, read from phonectl's readable lines with grep and awk
# (FORM text) or from its JSON with jq (FORM json). Both forms must give the same line:
#   battery=82 charging=charging call=2 state=held
# ("none" for what the phone does not offer, such as a Z7 phone's battery).
#   phone_state.sh PHONECTL FORM SERIAL CALL
set -u
phonectl=$1 form=$2 serial=$3 call=$4

if [ "$form" = text ]; then
  if battery=$("$phonectl" battery --serial "$serial" 2>/dev/null); then
    level=$(awk '/^battery level:/ {print $NF}' <<<"$battery")
    charging=$(sed -n 's/^battery state:  *\(.*\) ([0-9]*)$/\1/p' <<<"$battery" | tr ' ' -)
  else
    level=none charging=none
  fi
  status=$("$phonectl" status --serial "$serial" "$call")
  reported=$(awk '$1 == "call:" {print $2}' <<<"$status")
  state=$(awk '$1 == "state:" {print $2}' <<<"$status")
else
  battery=$("$phonectl" battery --serial "$serial" --json)
  if [ "$(jq .exit_status <<<"$battery")" = 0 ]; then
    level=$(jq .values.battery1 <<<"$battery")
    charging=$(jq -r '.values.battery2_name | gsub(" "; "-")' <<<"$battery")
  else
    level=none charging=none
  fi
  status=$("$phonectl" status --serial "$serial" "$call" --json)
  reported=$(jq .values.call.call_id <<<"$status")
  state=$(jq -r .values.call.call_state_name <<<"$status")
fi
# A DXIF phone reports the call it chooses: a script checks it is the one it asked for.
[ "$reported" = "$call" ] || state="other-call-$reported"
[ "$level" = none ] || [ "$level" -ge 0 ] || exit 1
echo "battery=$level charging=$charging call=$call state=$state"

# The phone's side of the window program's test: what rings the phone and what reads the
# phone's state at the end, in one place, so that the test can move to another phone by
# changing these two functions alone. Sourced by phone_window_test.sh, which defines
# `reader` (window_reader.exe under Wine) and `title`.
#
# Today the phone is the simulated world inside the window program's own process, rung by
# its world file's scenario (gui_world.txt, named by SIMPHONE_WORLD): it rings 3.5 s after
# the window's first link opens, and its state is what it answers the window's status
# query, shown in the window's call list.

# phone_world_file: the world file the window program's process loads.
phone_world_file() { echo "$(dirname "${BASH_SOURCE[0]}")/gui_world.txt"; }

# phone_ring: makes the phone ring once the window has opened it.
phone_ring() {
  : # the world file's scenario rings the phone by itself
}

# phone_expect_call ID STATE: fails unless the phone reports call ID in STATE ("active (3)").
phone_expect_call() {
  reader wait "$title" 110 "call $1: $2" 10000
}

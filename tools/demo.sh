#!/usr/bin/env bash
# The demo: runs the command-line client against the simulated phones.
set -euo pipefail
BUILD_DIR=$1
echo "PhoneAPI64 demo (build tree: $BUILD_DIR)"

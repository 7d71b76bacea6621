#!/usr/bin/env bash
# Runs the setup script as root (through sudo when needed).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -eq 0 ]; then
    bash "$here/setup.sh"
else
    sudo bash "$here/setup.sh"
fi

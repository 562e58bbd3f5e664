#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the course.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh"
exec "$top/build/daktilorama"

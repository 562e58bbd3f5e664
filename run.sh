#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the course.
#   ./run.sh                    the course in this terminal
#   ./run.sh --web [--port N]   the course in the browser: builds the site and serves
#                               it on http://127.0.0.1:8000/ (this machine only)
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
if [[ "${1:-}" == "--web" ]]; then
  port=8000
  if [[ "${2:-}" == "--port" ]]; then
    port=${3:?--port needs a number}
  elif [[ -n "${2:-}" ]]; then
    echo "usage: ./run.sh --web [--port N]" >&2
    exit 2
  fi
  if ! [[ "$port" =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
    echo "run.sh: --port takes a port number (1-65535), not '$port'" >&2
    exit 2
  fi
  "$top/scripts/setup.sh" --web
  "$top/scripts/web.sh" >/dev/null
  site="$top/build-web/site"
  echo "The course is at http://127.0.0.1:$port/ (Ctrl-C stops the server)"
  exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
fi
"$top/scripts/setup.sh"
exec "$top/build/daktilorama"

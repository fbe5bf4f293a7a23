#!/usr/bin/env bash
# Runs one command inside a private Xvfb server (Mesa's software GL), so that
# tests needing a real window get one and parallel tests never share a display.
# Without Xvfb the command is not run and the test fails.
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb is not installed; cannot give this test a display" >&2
  exit 1
fi
fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset +extension GLX 3>"$fdfile" 2>/dev/null &
xpid=$!
cleanup() { kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; rm -f "$fdfile"; }
trap cleanup EXIT
for _ in $(seq 1 200); do
  [ -s "$fdfile" ] && break
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n 1 "$fdfile" | tr -d '[:space:]')
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display"
export LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy
"$@"

# Sourced by the test scripts: an X server and a PulseAudio null sink for headless tests.
# sonavel_start_services starts what is missing and exports DISPLAY, XDG_RUNTIME_DIR and
# PULSE_SERVER; sonavel_stop_services stops only what it started.
SONAVEL_STARTED_PIDS=()

sonavel_start_services() {
  # A private runtime folder per run: its own sound server, so parallel runs never stop each other's.
  if [ -z "${PULSE_SERVER:-}" ]; then
    export XDG_RUNTIME_DIR=$(mktemp -d /tmp/sonavel-runtime.XXXXXX)
    SONAVEL_PRIVATE_RUNTIME=$XDG_RUNTIME_DIR
  fi
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/sonavel-runtime.XXXXXX)}
  chmod 700 "$XDG_RUNTIME_DIR"
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    SONAVEL_STARTED_PIDS+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  export PULSE_SERVER=${PULSE_SERVER:-unix:$XDG_RUNTIME_DIR/pulse/native}
  if ! pactl info >/dev/null 2>&1; then
    pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n \
      --load=module-native-protocol-unix \
      --load="module-null-sink sink_name=test_sink rate=44100 channels=2" \
      --log-target=file:"$XDG_RUNTIME_DIR/pulse.log" >/dev/null 2>&1 || true
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    SONAVEL_STARTED_PULSE=1
  fi
  pactl set-default-sink test_sink >/dev/null 2>&1 || true
  # An idle null sink plays in 2-second blocks; one low-latency recorder keeps it responsive.
  parec --latency-msec=10 -d test_sink.monitor --raw >/dev/null 2>&1 &
  SONAVEL_STARTED_PIDS+=($!)
  export SONAVEL_TEST_SINK=test_sink
}

sonavel_stop_services() {
  for pid in "${SONAVEL_STARTED_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [ -n "${SONAVEL_STARTED_PULSE:-}" ]; then pulseaudio --kill >/dev/null 2>&1 || true; fi
  if [ -n "${SONAVEL_PRIVATE_RUNTIME:-}" ]; then rm -rf "$SONAVEL_PRIVATE_RUNTIME"; fi
}

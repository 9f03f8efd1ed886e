#!/usr/bin/env bash
# Every corpus case listed in tests/corpus_pass.txt must still pass. A listed case that fails
# fails this test (and names the case); cases not listed are not run here.
set -u
src="${SONAVEL_SOURCE:?SONAVEL_SOURCE not set}"
build="${SONAVEL_BUILD:?SONAVEL_BUILD not set}"
corpus="${SONAVEL_CORPUS:-$src/../shared/corpus}"
swfrun="$build/bin/swfrun"
list="$src/tests/corpus_pass.txt"
if [ ! -d "$corpus" ]; then
  echo "corpus not found at $corpus; skipping"
  exit 0
fi
[ -x "$swfrun" ] || { echo "no swfrun at $swfrun"; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
failed=0
total=0
while IFS= read -r name; do
  case "$name" in ''|'#'*) continue ;; esac
  total=$((total + 1))
  line=$(timeout 120 "$swfrun" --case "$corpus/$name" --out "$out/$total" 2>/dev/null | tail -n 1)
  case "$line" in
    PASS*) ;;
    *) echo "REGRESSION $name: ${line:-runner crashed or timed out}"; failed=$((failed + 1)) ;;
  esac
done < "$list"
echo "$((total - failed)) of $total listed corpus cases pass"
[ "$failed" -eq 0 ]

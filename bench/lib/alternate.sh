# Whole-process timing shared by the bench scripts: source it, then
#   alternate RUNS -- OURS... -- REFERENCE...
# runs each command once to warm up, then RUNS times alternately (so load from
# the rest of the machine hits both alike) and prints
# "ours_median_ms reference_median_ms ours_min_ms reference_min_ms". A command
# that fails is timed all the same (the caller checks its output).
alternate() {
  local runs=$1 i start mid end
  shift 2
  local ours=() reference=()
  while [[ $# -gt 0 && "$1" != "--" ]]; do ours+=("$1"); shift; done
  shift
  reference=("$@")
  "${ours[@]}" >/dev/null 2>&1 || true
  "${reference[@]}" >/dev/null 2>&1 || true
  local times
  times=$(mktemp)
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s%N)
    "${ours[@]}" >/dev/null 2>&1 || true
    mid=$(date +%s%N)
    "${reference[@]}" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(( (mid - start) / 1000 )) $(( (end - mid) / 1000 ))" >>"$times"
  done
  awk '{ a[NR] = $1; b[NR] = $2 }
       function median(x, n,   i, j, t) {
         for (i = 2; i <= n; i++) for (j = i; j > 1 && x[j - 1] > x[j]; j--) { t = x[j]; x[j] = x[j - 1]; x[j - 1] = t }
         return (n % 2) ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2
       }
       END { printf "%.1f %.1f %.1f %.1f\n", median(a, NR) / 1000, median(b, NR) / 1000, a[1] / 1000, b[1] / 1000 }' "$times"
  rm -f "$times"
}

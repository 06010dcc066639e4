#!/usr/bin/env bash
# Runs the shell blocks of README.md and docs/*.md that are marked to run on
# the sample boards, so that the documents cannot drift from the program.
# A marked block is the fenced block right after a line
#   <!-- doc-test: FOLDER -->   (run in a copy of examples/FOLDER)
#   <!-- doc-test -->           (run in an empty folder)
# It runs under bash -e with no standard input, the built executables first
# on the PATH and /usr/share/ethburn/examples standing for examples/.
# Arguments: the repository, the folder of the built executables.
set -euo pipefail
top=$1
bin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/ethburn-doc-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# One block: its file and line, its folder, its text in a file of its own.
run_block() {
  local where=$1 folder=$2 script=$3
  local dir=$work/run$((passed + failed))
  mkdir "$dir"
  if [ -n "$folder" ]; then
    if [ ! -d "$top/examples/$folder" ]; then
      echo "FAIL $where: no sample board examples/$folder" >&2
      failed=$((failed + 1))
      return
    fi
    cp -r "$top/examples/$folder/." "$dir/"
  fi
  sed -i "s|/usr/share/ethburn/examples|$top/examples|g" "$script"
  if (cd "$dir" && PATH="$bin:$PATH" bash -e "$script" </dev/null >"$dir.out" 2>&1); then
    passed=$((passed + 1))
  else
    echo "FAIL $where (examples/${folder:-none}):" >&2
    sed 's/^/    /' "$script" >&2
    echo "  its output ends with:" >&2
    tail -20 "$dir.out" | sed 's/^/    /' >&2
    failed=$((failed + 1))
  fi
}

for doc in "$top/README.md" "$top"/docs/*.md; do
  [ -f "$doc" ] || continue
  name=${doc#"$top/"}
  # Marker, then the next fenced block: FOLDER<TAB>LINE, then the block's lines,
  # then a line "\f" that ends it.
  blocks=$work/blocks
  awk '
    /^<!-- doc-test(: *[A-Za-z0-9_.-]+)? *-->$/ {
      folder = $0; sub(/^<!-- doc-test:? */, "", folder); sub(/ *-->$/, "", folder)
      marked = NR; next
    }
    marked && !inside && /^```/ { inside = 1; printf "%s\t%d\n", folder, NR; next }
    inside && /^```/ { inside = 0; marked = 0; print "\f"; next }
    inside { print; next }
    marked && NF { printf "unfenced\t%d\n\f\n", marked; marked = 0 }
    END { if (marked) printf "unfenced\t%d\n\f\n", marked }
  ' "$doc" >"$blocks"
  script=""
  while IFS= read -r line; do
    if [ -z "$script" ]; then
      folder=${line%%$'\t'*}
      at=${line##*$'\t'}
      script=$work/block.sh
      : >"$script"
      continue
    fi
    if [ "$line" = $'\f' ]; then
      if [ "$folder" = unfenced ]; then
        echo "FAIL $name:$at: a doc-test mark without a fenced block after it" >&2
        failed=$((failed + 1))
      else
        run_block "$name:$at" "$folder" "$script"
      fi
      script=""
      continue
    fi
    printf '%s\n' "$line" >>"$script"
  done <"$blocks"
done
echo "doc command blocks: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]

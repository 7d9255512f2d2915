# Shared by the install tests: fail with a message, and tools that skip on a developer's
# machine but fail under CI=true.
fail() { echo "FAIL: $*" >&2; exit 1; }
need() {
  for tool; do
    command -v "$tool" >/dev/null && continue
    [[ ${CI:-} == true ]] && fail "$tool is not installed (required under CI=true)"
    echo "SKIP: $tool is not installed"; exit 77
  done
}

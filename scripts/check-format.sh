#!/usr/bin/env bash
# Fails when a C or C++ source of the project differs from what .clang-format makes of it, and
# names the files. Format them with: clang-format -i FILE...
set -u
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is not installed" >&2; exit 1; }
unformatted=()
while IFS= read -r file; do
    clang-format --style=file "$file" | cmp -s - "$file" || unformatted+=("$file")
done < <(git ls-files '*.c' '*.cpp' '*.h')
if [ ${#unformatted[@]} -gt 0 ]; then
    echo "not formatted as .clang-format says (clang-format -i FILE...):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
fi
echo "formatting: every C and C++ source follows .clang-format"

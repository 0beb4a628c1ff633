#!/usr/bin/env bash
# Fails when a C++ source of ours does not match the root .clang-format; prints the files.
set -u
root=$1
cd "$root" || exit 2
status=0
while IFS= read -r -d '' file; do
    if ! clang-format --dry-run -Werror "$file" > /dev/null 2>&1; then
        echo "not formatted: $file (run: make format)"
        status=1
    fi
done < <(find engine game host tools tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
exit $status

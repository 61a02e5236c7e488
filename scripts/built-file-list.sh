#!/usr/bin/env bash
# Sourced by the one-definition checks: reads a list of built files the configure step wrote
# (one path a line) into the array built_files, and ends the check when the list or one of its
# files is not there. usage: read_built_files <list> <word for a file not there>
read_built_files() {
    local list=$1 missing=$2 file
    if [ ! -f "$list" ]; then
        echo "$list is missing: configure the build first"
        exit 1
    fi
    built_files=()
    while IFS= read -r file; do
        [ -z "$file" ] && continue
        if [ ! -f "$file" ]; then
            echo "$file $missing: build the tree first"
            exit 1
        fi
        built_files+=("$file")
    done < "$list"
}

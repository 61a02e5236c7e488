#!/usr/bin/env bash
# Checks the built tree for one class name with two definitions: two different classes, structures
# or unions of one fully qualified name (or a class and a class template of one name), defined in
# two different files, in any of the build's objects (libraries, test support, test programs,
# tools). The compiler sees one of them per source and the linker keeps whichever inline member it
# meets first, so a program can silently run the other class's code.
# The classes and the files defining them come from each object's debug information (readelf):
# a class seen through one header in many objects, and the instantiations of one template, are one
# definition; classes in anonymous namespaces or inside functions are names of their own.
# Usage: scripts/check-duplicate-classes.sh [build folder] (default: build). The objects are the ones
# the build's configure listed in <build folder>/object-files.txt. A build without the debug
# information on types (-g1 or none) cannot be checked: the script says so and exits with 77.
# VELTO_JOBS sets how many objects are read at once (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
source_root=$PWD
build=${1:-build}
source scripts/built-file-list.sh
read_built_files "$build/object-files.txt" "is missing"
build=$(cd "$build" && pwd)
objects=("${built_files[@]}")

# readelf's .debug_info (then .debug_line) of one object in, "name<TAB>file" for each class the
# object defines at namespace or class scope out. A file is as its line table names it: relative
# paths are relative to the build folder.
export VELTO_CLASSES_AWK='
function hex(s,    n, i, c) {
    s = tolower(s); sub(/^0x/, "", s); n = 0
    for (i = 1; i <= length(s); ++i) {
        c = index("0123456789abcdef", substr(s, i, 1))
        if (c == 0) break
        n = n * 16 + c - 1
    }
    return n
}
function value(line) { return substr(line, index(line, ": ") + 2) }
# A name stored in a string section reads "(indirect string, offset: 0x..): name".
function text(v) { return (v ~ /^\(/) ? substr(v, index(v, "): ") + 3) : v }
# The qualified name, or "" for a name no other object can share: a class in an anonymous
# namespace or in a function, an unnamed class, a lambda.
function qualified(off,    q, p) {
    if (off in memo) return memo[off]
    # A nested class defined outside its class points at its declaration there.
    if ((off in spec) && (spec[off] in kind)) q = qualified(spec[off])
    else {
        q = ""
        if (!(off in local) && name[off] != "" && name[off] !~ /^</) {
            p = parent[off]
            if (p == "") q = name[off]
            else { q = qualified(p); if (q != "") q = q "::" name[off] }
        }
    }
    memo[off] = q
    return q
}
/^Contents of the \.debug_info/ { section = "info"; next }
/^Raw dump of debug contents of section \.debug_line/ { section = "line"; next }
section == "line" {
    if ($0 ~ /^  Offset:/) { ++tables; tableAt[hex(value($0))] = tables; mode = ""; next }
    if ($0 ~ /^ The Directory Table/) { mode = "d"; next }
    if ($0 ~ /^ The File Name Table/) { mode = "f"; next }
    # One unit, its table read: the rest is the line program.
    if ($0 ~ /^ Line Number Statements/ && units == 1) exit
    if ($0 ~ /^  [0-9]+\t/) {
        n = split($0, field, "\t")
        entry = text(field[n])
        if (mode == "d") dirs[tables, field[1] + 0] = (field[1] + 0 == 0) ? "" : entry
        else if (mode == "f") {
            d = field[2]; sub(/ .*/, "", d)
            fileName[tables, field[1] + 0] = entry
            fileDir[tables, field[1] + 0] = d + 0
        }
    }
    next
}
/^ </ {
    # " <depth><offset>: Abbrev Number: n (DW_TAG_kind)"; a null entry has no kind.
    close1 = index($0, ">")
    depth = substr($0, 3, close1 - 3) + 0
    rest = substr($0, close1 + 2)
    off = substr(rest, 1, index(rest, ">") - 1)
    t = index($0, "(DW_TAG_")
    if (t == 0) { want = 0; next }
    tag = substr($0, t + 8, length($0) - t - 8)
    cur = off
    kindAt[depth] = tag
    offAt[depth] = off
    if (tag == "class_type" || tag == "structure_type" || tag == "union_type" || tag == "namespace") {
        kind[off] = tag
        want = 1
        name[off] = ""
        outer = (depth > 1) ? kindAt[depth - 1] : "compile_unit"
        if (outer == "compile_unit" || outer == "partial_unit") parent[off] = ""
        else if (outer == "namespace" || outer == "class_type" || outer == "structure_type" || outer == "union_type")
            parent[off] = offAt[depth - 1]
        else local[off] = 1
        if (tag != "namespace") { order[++count] = off; unitOf[off] = units }
    } else if (tag == "compile_unit" || tag == "partial_unit") {
        ++units
        want = 2
    } else
        want = 0
    next
}
want == 0 { next }
/DW_AT_stmt_list/ { if (want == 2) stmt[units] = hex(value($0)); next }
want != 1 { next }
/DW_AT_name/ { name[cur] = text(value($0)); next }
/DW_AT_decl_file/ { v = value($0); sub(/[ \t].*/, "", v); file[cur] = v + 0; next }
/DW_AT_declaration/ { declaration[cur] = 1; next }
/DW_AT_specification/ { v = $0; sub(/.*<0x/, "", v); sub(/>.*/, "", v); spec[cur] = v; next }
END {
    for (i = 1; i <= count; ++i) {
        off = order[i]
        if (off in declaration) continue
        q = qualified(off)
        if (q == "") continue
        if (off in file) f = file[off]
        else if ((off in spec) && (spec[off] in file)) f = file[spec[off]]
        else continue
        u = unitOf[off]
        table = ((u in stmt) && (stmt[u] in tableAt)) ? tableAt[stmt[u]] : 1
        if (!((table, f) in fileName)) continue
        path = fileName[table, f]
        if (path !~ /^\//) {
            d = dirs[table, fileDir[table, f]]
            if (d != "") path = d "/" path
        }
        key = q "\t" path
        if (!(key in seen)) { seen[key] = 1; print key }
    }
}'
# Each object's classes are kept beside it (<object>.classes-<awk program's checksum>) and read
# again only when the object was rebuilt.
export VELTO_CLASSES_SUFFIX=.classes-$(printf '%s' "$VELTO_CLASSES_AWK" | cksum | cut -d' ' -f1)
scan() {
    for object in "$@"; do
        classes=$object$VELTO_CLASSES_SUFFIX
        [ "$classes" -nt "$object" ] && continue
        # Named before the pipeline: each part of it runs in a subshell of its own process number.
        partial=$classes.$$
        # awk stops reading once it has the line table; readelf and grep end on the closed pipe.
        { readelf --debug-dump=info,rawline "$object" 2>/dev/null || true; } |
            { LC_ALL=C grep -E $'^ <|DW_AT_(name|decl_file|declaration|stmt_list)|DW_AT_specification|^  Offset:|^ The (Directory|File Name) Table|^ Line Number Statements|^  [0-9]+\t|^Contents of the|^Raw dump of' || true; } |
            awk "$VELTO_CLASSES_AWK" > "$partial"
        mv "$partial" "$classes"
    done
}
export -f scan
printf '%s\0' "${objects[@]}" | xargs -0 -r -P "${VELTO_JOBS:-$(nproc)}" -n 16 bash -c 'scan "$@"' scan
classes=$(printf '%s\n' "${objects[@]}" | awk -v suffix="$VELTO_CLASSES_SUFFIX" '
    {
        file = $0 suffix
        while ((getline line < file) > 0) print line "\t" $0
        close(file)
    }')
if [ -z "$classes" ]; then
    echo "No class definitions in the debug information of ${#objects[@]} objects: built without -g, nothing to check"
    exit 77
fi

# Each qualified name with the files defining it (one object named for each). A name defined only
# in system headers is not ours to mend. A class and a class template of one name (the template's
# arguments dropped) are one name defined twice as well.
duplicates=$(echo "$classes" | awk -F'\t' -v build="$build" -v root="$source_root" '
    function normal(path,    p, n, part, i, top, stack, out) {
        if (path in normalMemo) return normalMemo[path]
        p = (path ~ /^\//) ? path : build "/" path
        n = split(p, part, "/")
        top = 0
        for (i = 1; i <= n; ++i) {
            if (part[i] == "" || part[i] == ".") continue
            if (part[i] == "..") { if (top > 0) --top; continue }
            stack[++top] = part[i]
        }
        out = ""
        for (i = 1; i <= top; ++i) out = out "/" stack[i]
        normalMemo[path] = out
        return out
    }
    function shown(path) {
        return (index(path, root "/") == 1) ? substr(path, length(root) + 2) : path
    }
    function ours(path) { return index(path, root "/") == 1 || index(path, build "/") == 1 }
    function add(key, path, object) {
        if ((key, path) in at) return
        at[key, path] = object
        if (key in files) files[key] = files[key] "\t" path
        else { files[key] = path; keys[++count] = key }
    }
    # An explicit instantiation is placed by clang at its own source, not at the template: for
    # the instantiations of a template, a header and the source of the same name are one file.
    function stem(path) {
        sub(/\.(h|hh|hpp|cpp|cc|cxx|inl)$/, "", path)
        return path
    }
    {
        path = normal($2)
        add($1, index($1, "<") ? stem(path) : path, $3)
        # Under its bare name too, with a mark: it matters only beside a plain class of that name.
        if (index($1, "<")) {
            b = $1
            while (gsub(/<[^<>]*>/, "", b) > 0) ;
            add("\001" b, path, $3)
        }
    }
    END {
        for (i = 1; i <= count; ++i) {
            key = keys[i]
            if (substr(key, 1, 1) == "\001") continue
            all = files[key]
            if (("\001" key) in files) {
                n = split(files["\001" key], list, "\t")
                for (j = 1; j <= n; ++j) {
                    at[key, list[j]] = at["\001" key, list[j]]
                    all = all "\t" list[j]
                }
            }
            n = split(all, list, "\t")
            split("", once)
            distinct = 0
            mine = 0
            line = key ":"
            for (j = 1; j <= n; ++j) {
                if (list[j] in once) continue
                once[list[j]] = 1
                ++distinct
                if (ours(list[j])) mine = 1
                line = line " " shown(list[j]) " (" shown(normal(at[key, list[j]])) ")"
            }
            if (distinct > 1 && mine) print line
        }
    }' | sort)
if [ -n "$duplicates" ]; then
    echo "Class names defined in more than one file (file, then one object that sees it):"
    echo "$duplicates" | sed 's/^/  /'
    exit 1
fi
echo "One definition per class name in ${#objects[@]} objects"

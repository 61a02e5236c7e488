// The doors table of docs/ARCHITECTURE.md against the code: every door a library opens for the
// libraries above it (a setter taking a function, a module interface, a slot of a table of
// functions) is named in the table, every name in the table is a door, and no door is filled by
// two libraries (whichever started last would win).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Tools/DoorsTable/TreeTestSupport.h"

namespace fs = std::filesystem;

namespace
{
// The engine's source folders; Tools, bench and the fuzz targets are test code.
const char* const kSourceFolders[] = {"Runtime", "Platform", "Classes", "ScriptApi", "UI", "Game", "ImageEffects"};

// Test code by folder, by name, or by the purpose line a source opens with.
bool IsTestSource(const fs::path& relative, const std::string& text)
{
    // Matches whole folder names of the path, so Runtime/bench/a.cpp is test code while
    // Runtime/workbench/a.cpp is not. The file name is judged separately below.
    for (const fs::path& part : relative.parent_path())
    {
        const std::string name = part.string();
        if (name == "fuzz" || name == "bench" || name == "Test" || name.ends_with("Tests"))
            return true;
    }
    const std::string name = relative.filename().string();
    if (name.find("Tests") != std::string::npos)
        return true;
    // Looks at the first "Test" in the name. "HitTest.cpp" counts as test code, while
    // "HitTester.cpp" does not, because "Tester" names an engine class that tests for something;
    // it still goes on to the purpose line.
    size_t at = name.find("Test");
    if (at != std::string::npos && name.compare(at, 6, "Tester") != 0)
        return true;
    // With no newline in the text, find gives npos and substr takes the whole text, so a one-line
    // file is judged too.
    const std::string purpose = text.substr(0, text.find('\n'));
    return purpose.starts_with("// Test support") || purpose.find(" tests: ") != std::string::npos;
}

// Drops // comments, so a call named in a comment is no installer.
std::string WithoutLineComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        // Each line keeps its newline even when all of it was a comment, so words on neighbouring
        // lines never run together. Block comments stay in the text.
        const size_t comment = line.find("//");
        out += comment == std::string::npos ? line : line.substr(0, comment);
        out += '\n';
    }
    return out;
}

// One scanned source. The path is relative to g_TreeRoot, and the text is raw, comments included,
// so users that would be misled by comments strip them first.
struct SourceFile
{
    fs::path relative;
    std::string library;
    std::string text;
    bool test = false;
};

// The library a file is built into: the nearest folder whose CMakeLists.txt makes a library.
std::string LibraryOf(const fs::path& relative, std::map<fs::path, std::string>& cache)
{
    // Walks from the file's own folder upwards and stops at the empty path, so the CMakeLists.txt
    // of the tree root is not consulted. For Runtime/Audio/a.cpp it asks Runtime/Audio, then
    // Runtime.
    for (fs::path folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path())
    {
        auto found = cache.find(folder);
        if (found == cache.end())
        {
            std::string name;
            const fs::path lists = g_TreeRoot / folder / "CMakeLists.txt";
            if (fs::exists(lists))
            {
                // The first match in the file names the library. The name must be made of word
                // characters, so a target named through a ${variable} is not picked up.
                static const std::regex kLibrary(R"((velto_library|add_library)\(\s*(\w+))");
                std::smatch match;
                const std::string text = ReadFile(lists);
                if (std::regex_search(text, match, kLibrary))
                    name = match[2];
            }
            // An empty name is cached as well. It records that the folder makes no library, which
            // saves reading its CMakeLists.txt again for the next file below it.
            found = cache.emplace(folder, name).first;
        }
        if (!found->second.empty())
            return found->second;
    }
    // With no library on the way up, the top folder stands in, so Game/a.cpp yields "Game".
    // NoDoorIsFilledByTwoLibraries then treats that folder as one library.
    return relative.begin()->string();
}

// A struct of function slots that a Get function hands out by reference. The accessor's name is
// kept because FindInstallers uses it to tell whether a file can reach this table.
struct Table
{
    std::string accessor;
    std::set<std::string> fields;
};

// What the scan knows. Setters are stored without their class, tables under their struct's name,
// and installers under either a setter's name or "Table::slot". The documented names are reduced
// to the same forms, so the tests can compare them directly.
struct Doors
{
    std::vector<SourceFile> files;
    std::set<std::string> setters;
    std::map<std::string, Table> tables;
    // door -> library -> files that fill it
    std::map<std::string, std::map<std::string, std::set<std::string>>> installers;
};

// Collects the names that stand for function types. The three patterns cover "typedef void
// (*Fn)(int);", "typedef void Fn(int);" and "using Fn = void (*)(int);". Headers of test code are
// read too, and the names are kept without their namespace.
std::set<std::string> FunctionTypeNames(const std::vector<SourceFile>& files)
{
    static const std::regex kPointer(R"(typedef[^;{}]*\(\s*\*\s*(\w+)\s*\)\s*\()");
    // The lookahead after the parenthesis turns away "(*", which leaves pointer typedefs to the
    // pattern above.
    static const std::regex kFunction(R"(typedef[^;{}()\n]*?\b(\w+)\s*\((?!\s*\*)[^;{}\n]*\)\s*;)");
    static const std::regex kUsing(R"(using\s+(\w+)\s*=[^;{}]*\(\s*\*\s*\)\s*\()");
    std::set<std::string> names;
    for (const SourceFile& file : files)
    {
        // The plain searches come first so that the regexes do not run over headers that cannot
        // match.
        if (file.relative.extension() != ".h" || (file.text.find("typedef") == std::string::npos &&
                                                      file.text.find("using") == std::string::npos))
            continue;
        for (const std::regex* pattern : {&kPointer, &kFunction, &kUsing})
            for (std::sregex_iterator it(file.text.begin(), file.text.end(), *pattern), end; it != end; ++it)
                names.insert((*it)[1]);
    }
    return names;
}

// Tells whether one declaration, without its comment, holds a function, and passes its name out.
// The name may also be set when the answer is false, as for "int count;", so callers must look at
// the result first.
bool IsFunctionField(const std::string& line, const std::set<std::string>& functionTypes, std::string& name)
{
    static const std::regex kPointerField(R"(\(\s*\*\s*(\w+)\s*\)\s*\()");
    static const std::regex kTypedField(R"(^\s*(?:const\s+)?([\w:]+(?:<.*>)?)\s+(\w+)\s*(?:=[^;]*)?;)");
    std::smatch match;
    // A raw pointer such as "void (*draw)(int);" shows its nature in its own syntax, so it needs
    // no lookup among the known types.
    if (std::regex_search(line, match, kPointerField))
    {
        name = match[1];
        return true;
    }
    if (!std::regex_search(line, match, kTypedField))
        return false;
    std::string type = match[1];
    name = match[2];
    if (type.starts_with("std::function"))
        return true;
    // FunctionTypeNames stores bare names, so the qualifier has to go before the lookup:
    // "Audio::PlayFn" is looked up as "PlayFn".
    if (const size_t colons = type.rfind("::"); colons != std::string::npos)
        type = type.substr(colons + 2);
    return functionTypes.count(type) != 0;
}

// Structs whose members are all functions (pointers, std::function or function types) and
// interfaces whose members are all virtual, whatever their names: a setter taking one opens a door.
std::set<std::string> FunctionStructNames(const std::vector<SourceFile>& files, const std::set<std::string>& functionTypes)
{
    // Relies on the tree's layout: the keyword starts the line, the brace has its own line, and
    // nothing follows the name. A type with a base class therefore does not match.
    static const std::regex kStruct(R"(\n(?:struct|class) (\w+)\n\{\n)");
    std::set<std::string> names;
    for (const SourceFile& file : files)
    {
        if (file.test || file.relative.extension() != ".h")
            continue;
        for (std::sregex_iterator it(file.text.begin(), file.text.end(), kStruct), end; it != end; ++it)
        {
            const size_t open = it->position() + it->length();
            // A closing "};" at the start of a line ends the type; nested ones are indented and do
            // not match.
            const size_t close = file.text.find("\n};", open);
            if (close == std::string::npos)
                continue;
            // Comments go first, or a brace or semicolon inside one would upset the checks and the
            // splitting below.
            std::string body = WithoutLineComments(file.text.substr(open, close - open));
            // An empty body becomes a semicolon, so "virtual ~I() {}" ends like a declaration and
            // does not merge with the next member. Access labels become blanks, or they would
            // stand in front of "virtual". Neither replacement contains the searched text, so the
            // inner loop ends.
            for (const char* empty : {"{}", "public:", "protected:"})
                for (size_t at; (at = body.find(empty)) != std::string::npos;)
                    body.replace(at, std::strlen(empty), std::strcmp(empty, "{}") == 0 ? ";" : " ");
            // A brace that is left means a function with a body, a nested type or a filled
            // initializer, so this is not a plain set of functions.
            if (body.find('{') != std::string::npos)
                continue;
            bool allFunctions = true;
            int fields = 0;
            std::istringstream statements(body);
            for (std::string statement; allFunctions && std::getline(statements, statement, ';');)
            {
                if (statement.find_first_not_of(" \t\n") == std::string::npos)
                    continue;
                // A declaration may span lines, but the dot in IsFunctionField's "<.*>" does not
                // match a newline, so "std::function<void(int,\n int)> f" has to be joined first.
                for (char& c : statement)
                    if (c == '\n')
                        c = ' ';
                std::string field;
                const size_t first = statement.find_first_not_of(" \t");
                // The split removed the semicolon, which the typed-field pattern requires, so it
                // is put back. One member that is neither virtual nor a function ends the loop and
                // rules the type out.
                allFunctions = statement.compare(first, 8, "virtual ") == 0 ||
                               IsFunctionField(statement + ";", functionTypes, field);
                ++fields;
            }
            // Without the count, a type with no members would pass as all functions.
            if (allFunctions && fields > 0)
                names.insert((*it)[1]);
        }
    }
    return names;
}

// Fills the setters and tables from the headers of engine code. The function types must be known
// before the function structs, and both before the setters, since a setter is a door because of
// what its first parameter is.
void FindDeclarations(Doors& doors)
{
    const std::set<std::string> functionTypes = FunctionTypeNames(doors.files);
    const std::set<std::string> functionStructs = FunctionStructNames(doors.files, functionTypes);
    // Captures the name, the first parameter's type and what follows up to the first closing
    // parenthesis. "void SetHook(Audio::Hook hook)" gives SetHook, Audio::Hook and "hook"; "void
    // SetHook(void (*fn)(int))" gives SetHook, void and "(*fn".
    static const std::regex kSetter(R"(^(?:static\s+)?(?:VELTO_API\s+)?void\s+(Set\w+)\s*\(\s*(?:const\s+)?((?:\w+::)*\w+)?\s*([^)]*)\))");
    static const std::regex kModule(R"(^VELTO_MODULE_INTERFACE\(\s*[\w:]+\s*,\s*(\w+)\s*,)");
    static const std::regex kAccessor(R"(^(\w+)&\s*(Get\w+)\s*\(\s*\)\s*;)");
    for (const SourceFile& file : doors.files)
    {
        if (file.test || file.relative.extension() != ".h")
            continue;
        std::istringstream lines(file.text);
        for (std::string line; std::getline(lines, line);)
        {
            // Declarations at namespace level or static members (four spaces in).
            std::string trimmed = line;
            // Takes off the indentation of static members, so that the anchored setter pattern can
            // match them. Other indented lines stay as they are and fail the prefix test, which
            // leaves out ordinary member setters.
            if (trimmed.starts_with("    static "))
                trimmed = trimmed.substr(4);
            std::smatch match;
            if (trimmed.starts_with("void Set") || trimmed.starts_with("static void Set") ||
                trimmed.starts_with("VELTO_API void Set"))
            {
                // Setters ending in "ForTests" are not doors between libraries and need no row in
                // the document.
                if (std::regex_search(trimmed, match, kSetter) && !std::string(match[1]).ends_with("ForTests"))
                {
                    std::string type = match[2];
                    if (const size_t colons = type.rfind("::"); colons != std::string::npos)
                        type = type.substr(colons + 2);
                    // A named function type or function struct is recognised by its bare name; a
                    // pointer written out in the parameter list is recognised by the "(*" in the
                    // third capture.
                    const bool takesFunction = functionTypes.count(type) || functionStructs.count(type) ||
                                               std::string(match[3]).find("(*") != std::string::npos;
                    if (takesFunction)
                        doors.setters.insert(match[1]);
                }
            }
            else if (std::regex_search(line, match, kModule))
                doors.setters.insert("Set" + std::string(match[1]));
            else if (std::regex_search(line, match, kAccessor))
            {
                const std::string name = match[1];
                // The struct must be defined in the same header as its accessor. If it is not, the
                // accessor is passed over and opens no table.
                const size_t open = file.text.find("\nstruct " + name + "\n{");
                const size_t close = open == std::string::npos ? open : file.text.find("\n};", open);
                if (close == std::string::npos)
                    continue;
                Table table{match[2], {}};
                std::istringstream fields(file.text.substr(open, close - open));
                for (std::string fieldLine; std::getline(fields, fieldLine);)
                {
                    std::string field;
                    // Here a struct may mix data with functions: members that are no functions are
                    // simply not slots. FunctionStructNames is stricter, as it wants functions
                    // throughout.
                    if (IsFunctionField(fieldLine.substr(0, fieldLine.find("//")), functionTypes, field))
                        table.fields.insert(field);
                }
                if (!table.fields.empty())
                    doors.tables[name] = table;
            }
        }
    }
}

// Tells clearing a door from filling it. Blank text, nullptr, NULL, 0, {}, a list of nullptrs and
// a name with empty brackets such as "Hooks{}" all count as empty, so a shutdown that resets its
// hook is not recorded as an installer.
bool IsEmptyArgument(std::string argument)
{
    argument.erase(0, argument.find_first_not_of(" \t\n"));
    argument.erase(argument.find_last_not_of(" \t\n") + 1);
    static const std::regex kEmpty(R"(^(nullptr|NULL|0|\{\}|\w+(\(\)|\{\})|nullptr(\s*,\s*nullptr)*)?$)");
    return std::regex_match(argument, kEmpty);
}

// The text between the parenthesis at 'open' and its match.
std::string Argument(const std::string& text, size_t open)
{
    // For "(f(a), b)" the depth goes 1, 2, 1, 0 and the result is "f(a), b". If the parenthesis is
    // never closed the result is empty, which IsEmptyArgument takes as nothing installed.
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i)
    {
        if (text[i] == '(')
            ++depth;
        else if (text[i] == ')' && --depth == 0)
            return text.substr(open + 1, i - open - 1);
    }
    return {};
}

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// bytes outside ASCII.
bool IsIdentifier(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Records who fills the doors by walking the words of each engine source, headers included.
// FindDeclarations must have run before, since only words it found as setters or slots are looked
// at.
void FindInstallers(Doors& doors)
{
    // The reverse index, from a slot's name to the tables having it. Two tables may share a slot
    // name, so a write to that name has to be matched against both.
    std::map<std::string, std::vector<std::string>> tablesOfField;
    for (const auto& [name, table] : doors.tables)
        for (const std::string& field : table.fields)
            tablesOfField[field].push_back(name);
    for (const SourceFile& file : doors.files)
    {
        // A test filling a door does not count, or a door left open by the engine would look
        // filled.
        if (file.test)
            continue;
        const std::string text = WithoutLineComments(file.text);
        const std::string where = file.relative.generic_string();
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Stops only where a word begins, so "ResetHook" is not searched again from its middle
            // and cannot pass for "setHook".
            if (!IsIdentifier(text[i]) || (i > 0 && IsIdentifier(text[i - 1])))
                continue;
            size_t end = i;
            while (end < text.size() && IsIdentifier(text[end]))
                ++end;
            const std::string word = text.substr(i, end - i);
            size_t next = text.find_first_not_of(" \t\n", end);
            // Nothing but blanks follows, so no call or assignment can come any more. This also
            // keeps text[next] below within the text.
            if (next == std::string::npos)
                break;
            const char before = i > 0 ? text[i - 1] : ' ';
            // A setter's call (not its definition: "void Name(" or "void Class::Name(").
            if (text[next] == '(' && doors.setters.count(word))
            {
                // Steps back over a qualifier to find the word before it. In "void
                // Audio::SetHook(" the walk goes from index 12 to 5, the last non-blank before
                // that is at 3, and the four characters ending there are "void", so this is a
                // declaration or definition, not a call.
                size_t back = i;
                while (back > 0 && (IsIdentifier(text[back - 1]) || text[back - 1] == ':'))
                    --back;
                const size_t previous = text.find_last_not_of(" \t\n", back == 0 ? 0 : back - 1);
                const bool definition = previous != std::string::npos && previous >= 3 &&
                                        text.compare(previous - 3, 4, "void") == 0;
                if (!definition && !IsEmptyArgument(Argument(text, next)))
                    doors.installers[word][file.library].insert(where);
            }
            // A table slot written: ".field = x", "->field = x", or a player-loop step installed.
            else if (tablesOfField.count(word))
            {
                std::string value;
                bool written = false;
                // A second "=" makes it a comparison, which writes nothing. Reading one past next
                // is fine even at the end of the text, where operator[] yields a null character.
                if ((before == '.' || before == '>') && text[next] == '=' && text[next + 1] != '=')
                {
                    // The value runs to the semicolon and may span lines. In "table.draw =
                    // nullptr;" it is "nullptr", which is dropped below as empty.
                    const size_t stop = text.find(';', next);
                    value = text.substr(next + 1, stop == std::string::npos ? std::string::npos : stop - next - 1);
                    written = true;
                }
                std::string macroTable;
                if (text[next] == ',')
                {
                    // An installing macro names the slot as its first argument. The conditions
                    // require that the word comes right after the parenthesis and that the macro's
                    // name, all capitals and underscores, reaches up to that parenthesis, so an
                    // earlier macro further up the file is not mistaken for this one.
                    const size_t open = text.rfind('(', i);
                    const size_t name = open == std::string::npos ? open : text.rfind("INSTALL_PLAYER_LOOP_", open);
                    if (name != std::string::npos && text.find_first_not_of(" \t\n", open + 1) == i &&
                        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", name) == open)
                    {
                        // Argument's result starts one past open, so index next - open is the
                        // character after the comma. For "(draw, Fn)" with open at 0 the comma is
                        // at 5, and substr(5) of "draw, Fn" is " Fn".
                        value = Argument(text, open).substr(next - open);
                        written = true;
                        macroTable = text.compare(name, 27, "INSTALL_PLAYER_LOOP_SERVICE") == 0 ? "PlayerLoopServices"
                                                                                                 : "PlayerLoopHooks";
                    }
                }
                if (!written || IsEmptyArgument(value))
                    continue;
                for (const std::string& table : tablesOfField[word])
                {
                    // The slot's name alone does not say which table is meant. A macro settles it
                    // by its own name; for a plain assignment, a table counts if the file mentions
                    // its accessor or its struct.
                    const Table& slots = doors.tables[table];
                    // The writing file reaches the table through its accessor or its name.
                    const bool reached = macroTable.empty() ? text.find(slots.accessor) != std::string::npos ||
                                                                  text.find(table) != std::string::npos
                                                            : macroTable == table;
                    if (reached)
                        doors.installers[table + "::" + word][file.library].insert(where);
                }
            }
        }
    }
}

// Reads all sources before looking for doors, because a file may fill a door whose header comes
// later in the walk. Declarations must then be found before installers. The directory iterator
// throws if one of the source folders is missing under g_TreeRoot.
Doors ScanTree()
{
    Doors doors;
    std::map<fs::path, std::string> libraries;
    for (const char* folder : kSourceFolders)
        for (const auto& entry : fs::recursive_directory_iterator(g_TreeRoot / folder))
        {
            const fs::path extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".mm"))
                continue;
            SourceFile file;
            file.relative = fs::relative(entry.path(), g_TreeRoot);
            file.library = LibraryOf(file.relative, libraries);
            file.text = ReadFile(entry.path());
            file.test = IsTestSource(file.relative, file.text);
            doors.files.push_back(std::move(file));
        }
    FindDeclarations(doors);
    FindInstallers(doors);
    return doors;
}

// The names in the first cell of each table row of the doors section: "`SetX`, `Class::SetY`"
// name setters; "`Table`" names every slot of a table, "`Table`: `a`, `b`" some of them.
struct DocumentedDoors
{
    std::set<std::string> setters;
    std::set<std::string> wholeTables;
    std::map<std::string, std::set<std::string>> slots;
    // Doors of the table that only tests fill, as they are named there.
    std::set<std::string> filledByTests;
};

DocumentedDoors ReadDoorsSection(const std::string& document)
{
    DocumentedDoors out;
    const size_t begin = document.find("\n## Doors between libraries");
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns one. The check after it does the early return.
    EXPECT_NE(begin, std::string::npos) << "the architecture document has no doors section";
    if (begin == std::string::npos)
        return out;
    // Starts one past the heading so as not to find it again. "### " subheadings do not match and
    // stay in the section. In the last section end is npos, and substr clamps the huge length to
    // the end of the document.
    const size_t end = document.find("\n## ", begin + 1);
    std::istringstream lines(document.substr(begin, end - begin));
    static const std::regex kName("`([^`]+)`(:?)");
    // Once the marker line is seen this stays true to the end of the section, so the rows filled
    // by tests must come after all the others.
    bool testsOnly = false;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.starts_with("Doors only tests fill"))
            testsOnly = true;
        // Rows whose first cell does not open with a backtick, such as a header or separator row,
        // are skipped.
        if (!line.starts_with("| `"))
            continue;
        const std::string cell = line.substr(1, line.find('|', 1) - 1);
        // Starts empty in each row. After a name with a colon, the names that follow in the cell
        // are its slots: "`Hooks`: `a`, `b`" gives slots a and b of Hooks, while "`Hooks`" alone
        // claims the whole table.
        std::string table;
        for (std::sregex_iterator it(cell.begin(), cell.end(), kName), stop; it != stop; ++it)
        {
            std::string name = (*it)[1];
            if ((*it)[2] == ":")
                table = name;
            else if (!table.empty())
                out.slots[table].insert(name);
            else if (const size_t colons = name.rfind("::"); colons != std::string::npos)
                out.setters.insert(name.substr(colons + 2));
            else if (name.starts_with("Set"))
                out.setters.insert(name);
            else
                out.wholeTables.insert(name);
            // Keeps the part after the last colon, so "Class::SetY" is stored as "SetY", the form
            // the scan uses. A table name followed by a colon is left out, because the row speaks
            // for the listed slots and not for the whole table.
            if (testsOnly && (*it)[2] != ":")
                out.filledByTests.insert(name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1));
        }
    }
    return out;
}

// Scans the tree and the document once for the whole suite and shares the results between its
// tests. The scan waits for SetUpTestSuite because main must set g_TreeRoot first.
struct DoorsTableTest : testing::Test
{
    static void SetUpTestSuite()
    {
        s_Doors = new Doors(ScanTree());
        s_Documented = new DocumentedDoors(ReadDoorsSection(ReadFile(g_TreeRoot / "docs/ARCHITECTURE.md")));
    }
    static void TearDownTestSuite()
    {
        delete s_Doors;
        delete s_Documented;
    }
    static Doors* s_Doors;
    static DocumentedDoors* s_Documented;
};
Doors* DoorsTableTest::s_Doors = nullptr;
DocumentedDoors* DoorsTableTest::s_Documented = nullptr;

TEST_F(DoorsTableTest, TheScanFindsEachKindOfDoor)
{
    // A scan that finds nothing would pass everything below.
    EXPECT_TRUE(s_Doors->setters.count("SetConsolePrintHook"));
    EXPECT_TRUE(s_Doors->setters.count("SetIAudio"));
    // Fatal on purpose: the operator[] below would insert an empty table if the name were absent,
    // and the other tests share this map.
    ASSERT_TRUE(s_Doors->tables.count("PlayerLoopServices"));
    EXPECT_TRUE(s_Doors->tables["PlayerLoopServices"].fields.count("renderCameras"));
    EXPECT_TRUE(s_Doors->installers.count("PlayerLoopServices::renderCameras"));
    EXPECT_TRUE(s_Doors->installers.count("SetIAudio"));
}

TEST_F(DoorsTableTest, EveryDoorIsInTheTable)
{
    for (const std::string& setter : s_Doors->setters)
        EXPECT_TRUE(s_Documented->setters.count(setter)) << setter << " is missing from the doors table";
    for (const auto& [name, table] : s_Doors->tables)
        for (const std::string& field : table.fields)
        {
            // A slot is documented either by its table's name alone or by its own name in that
            // table's list.
            auto listed = s_Documented->slots.find(name);
            EXPECT_TRUE(s_Documented->wholeTables.count(name) ||
                        (listed != s_Documented->slots.end() && listed->second.count(field)))
                << name << "::" << field << " is missing from the doors table";
        }
}

TEST_F(DoorsTableTest, EveryNameInTheTableIsADoor)
{
    for (const std::string& setter : s_Documented->setters)
        EXPECT_TRUE(s_Doors->setters.count(setter)) << "the doors table names " << setter << ", which is no door";
    for (const std::string& name : s_Documented->wholeTables)
        EXPECT_TRUE(s_Doors->tables.count(name)) << "the doors table names " << name << ", which is no table of slots";
    for (const auto& [name, fields] : s_Documented->slots)
    {
        auto table = s_Doors->tables.find(name);
        // The failure is reported once for the table, and the loop moves on because there is no
        // entry whose slots could be compared.
        if (table == s_Doors->tables.end())
        {
            ADD_FAILURE() << "the doors table names " << name << ", which is no table of slots";
            continue;
        }
        for (const std::string& field : fields)
            EXPECT_TRUE(table->second.fields.count(field)) << "the doors table names " << name << "::" << field
                                                           << ", which is no slot";
    }
}

TEST_F(DoorsTableTest, EveryDoorIsFilledOrListedAsFilledByTests)
{
    for (const std::string& setter : s_Doors->setters)
    {
        // A setter must be in exactly one state: filled by the engine or listed as filled by
        // tests. Being in both means the document is out of date.
        const bool filled = s_Doors->installers.count(setter) != 0;
        const bool byTests = s_Documented->filledByTests.count(setter) != 0;
        EXPECT_TRUE(filled || byTests) << setter << " is filled by nothing";
        EXPECT_FALSE(filled && byTests) << setter << " is listed as filled by tests only, yet the engine fills it";
    }
    for (const auto& [name, table] : s_Doors->tables)
        for (const std::string& field : table.fields)
            EXPECT_TRUE(s_Doors->installers.count(name + "::" + field) || s_Documented->filledByTests.count(name) ||
                        s_Documented->filledByTests.count(field))
                << name << "::" << field << " is filled by nothing";
}

TEST_F(DoorsTableTest, NoDoorIsFilledByTwoLibraries)
{
    for (const auto& [door, libraries] : s_Doors->installers)
    {
        // Counts libraries, not files: several files of one library may fill the same door.
        if (libraries.size() < 2)
            continue;
        std::string list;
        for (const auto& [library, files] : libraries)
            for (const std::string& file : files)
                list += " " + library + " (" + file + ")";
        ADD_FAILURE() << door << " is filled by" << list;
    }
}

// "<program> <source folder> --list" prints every door with the libraries and files that fill it.
void ListDoors()
{
    const Doors doors = ScanTree();
    // The set merges setters and slots into one sorted list, using the same names as the
    // installers' keys. A door that nothing fills is printed with nothing after its colon.
    std::set<std::string> names(doors.setters.begin(), doors.setters.end());
    for (const auto& [name, table] : doors.tables)
        for (const std::string& field : table.fields)
            names.insert(name + "::" + field);
    for (const std::string& name : names)
    {
        std::printf("%s:", name.c_str());
        auto found = doors.installers.find(name);
        if (found != doors.installers.end())
            for (const auto& [library, files] : found->second)
                for (const std::string& file : files)
                    std::printf(" %s (%s)", library.c_str(), file.c_str());
        std::printf("\n");
    }
}
} // namespace

int main(int argc, char** argv)
{
    // Must come before argv is read: it removes the GoogleTest flags it recognises, so the source
    // folder is argv[1] even when a filter was passed in front of it.
    testing::InitGoogleTest(&argc, argv);
    g_TreeRoot = argc > 1 ? fs::path(argv[1]) : fs::current_path();
    // Listing is recognised as the second argument only, so the source folder has to be given with
    // it.
    if (argc > 2 && std::string(argv[2]) == "--list")
    {
        ListDoors();
        return 0;
    }
    return RUN_ALL_TESTS();
}

// What counts as a cell that does not read: the edges of the game's own readers.
#include <gtest/gtest.h>

#include "Game/GameLiterals.h"
#include "Game/Screens/TableMend.h"

using namespace GameLiterals;

// Every case runs with a costume count of 3, which matters only to the row 5 cases. Rows are
// positions in the user table, so moving a rule in kUserRules means changing its cases here.
TEST(TableMendTest, CellsReadAsTheGameReadsThem)
{
    struct Case
    {
        const char* table;
        size_t row;
        const char* column;
        const char* value;
        bool reads;
    };
    // The integer cases sit at the int32 limits: -2147483648 is the lowest value that fits and
    // 2147483648 is one too high. 29 February reads in 2028, a leap year, but not in 2027. An
    // empty cell reads as text or as a list of owned costumes, but not as an integer.
    const Case cases[] = {
        {kUserTable, 1, kUserValueColumn, " 12 ", true},
        {kUserTable, 1, kUserValueColumn, "-2147483648", true},
        {kUserTable, 1, kUserValueColumn, "2147483648", false},
        {kUserTable, 1, kUserValueColumn, "1.5", false},
        {kUserTable, 1, kUserNoteColumn, "anything", true},
        {kUserTable, 9, kUserValueColumn, "anything", true}, // rows past the seven are not read
        {kUserTable, 3, kUserValueColumn, "2028:2:29:23:59:59", true},
        {kUserTable, 3, kUserValueColumn, "2027:2:29:0:0:0", false},
        {kUserTable, 3, kUserValueColumn, "2026:1:1:0:0", false},
        {kUserTable, 4, kUserValueColumn, kRated, true},
        {kUserTable, 4, kUserValueColumn, "rated", false},
        {kUserTable, 5, kUserValueColumn, "2", true},
        {kUserTable, 5, kUserValueColumn, "3", false}, // three costumes: ids 0 to 2
        {kUserTable, 5, kUserValueColumn, "-1", false},
        {kUserTable, 6, kUserValueColumn, "", true}, // owns nothing
        {kUserTable, 6, kUserValueColumn, ",5,,7", true},
        {kUserTable, 6, kUserValueColumn, "5;7", false},
        {kCostumeTable, 0, "Weight", "0.25", true},
        {kCostumeTable, 0, "Weight", "-0.5", false},
        {kCostumeTable, 0, "Name", "12", true},
        {kGroundTable, 0, kGroundWaterfallColumn, "", true},
        {kGroundTable, 0, kGroundGroupColumn, "", false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows each failing case with its
    // table, row, column and value.
    for (const Case& c : cases)
        EXPECT_EQ(TableMend::CellReads(c.table, c.row, c.column, c.value, 3), c.reads)
            << c.table << " row " << c.row << " " << c.column << " '" << c.value << "'";
}

// The stand-ins' local file: what reads, what is refused as damaged, and the way back to text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>

#include "Platform/Services/ServiceFakesFile.h"

using namespace GameServiceFakes;

TEST(ServiceFakesFileTest, WellFormedFilesReadAndWriteBackToTheSameRecords)
{
    StoredServices stored;
    stored.signedIn = true;
    stored.achievements["golf.achievement.00"] = 100.0;
    stored.achievements["tab\tand\\slash\nline"] = 12.5;
    stored.bestScores["golf.best"] = std::numeric_limits<int64_t>::min();
    StoredServices read;
    ASSERT_TRUE(ParseStoredServices(FormatStoredServices(stored), read));
    EXPECT_TRUE(read.signedIn);
    EXPECT_EQ(read.achievements, stored.achievements);
    EXPECT_EQ(read.bestScores, stored.bestScores);
    // No file yet reads as empty.
    EXPECT_TRUE(ParseStoredServices("", read));
    EXPECT_FALSE(read.signedIn);
}

TEST(ServiceFakesFileTest, DamagedFilesReadAsEmpty)
{
    const char* damaged[] = {
        "VeltoServiceFakes\t1\nsignedin\t1",                        // truncated: no last line break
        "VeltoServiceFakes\t2\nsignedin\t1\n",                      // another version
        "Other\t1\n",                                               // not this file
        "VeltoServiceFakes\t1\nsignedin\t2\n",                      // a flag other than 0 or 1
        "VeltoServiceFakes\t1\nscore\tgolf.best\t99999999999999999999\n", // past 64 bits
        "VeltoServiceFakes\t1\nscore\tgolf.best\t12x\n",
        "VeltoServiceFakes\t1\nachievement\tid\tnan\n",
        "VeltoServiceFakes\t1\nachievement\tbad\\q\t100\n",          // unknown escape
        "VeltoServiceFakes\t1\nachievement\tid\n",                  // a field short
        "VeltoServiceFakes\t1\nsignedin\t1\nunknown\t1\n",
    };
    for (const char* bytes : damaged)
    {
        StoredServices read;
        read.signedIn = true;
        std::string error;
        EXPECT_FALSE(ParseStoredServices(bytes, read, &error)) << bytes;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(read.signedIn) << bytes;
        EXPECT_TRUE(read.achievements.empty() && read.bestScores.empty()) << bytes;
    }
}

TEST(ServiceFakesFileTest, SavingMakesTheFolderAndLoadingReadsItBack)
{
    char pattern[] = "/tmp/velto-service-fakes-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string path = std::string(pattern) + "/not/yet/ServiceFakes.txt";
    EXPECT_TRUE(LoadStoredServices(path).bestScores.empty()); // no file yet
    StoredServices stored;
    stored.bestScores["golf.best"] = 42;
    ASSERT_TRUE(SaveStoredServices(path, stored));
    EXPECT_EQ(LoadStoredServices(path).bestScores.at("golf.best"), 42);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
    std::filesystem::remove_all(pattern);
}

// The stand-ins' local file: what reads, what is refused as damaged, and the way back to text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "Platform/Services/ServiceFakesFile.h"
#include "Runtime/Files/LocalFolders.h"
#include "Runtime/Foundation/Logging/TestConsoleCapture.h"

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
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::string(pattern) + "/not/yet"), {}), 1) << "nothing beside it";
    std::filesystem::remove_all(pattern);
}

// A save that fails is logged once with the reason; a folder whose refusal was already named (the
// save folder below it, for whatever reason) is not named again.
TEST(ServiceFakesFileTest, AFailedSaveNamesItsReasonOnceAndNotAfterTheSavesFolder)
{
    char pattern[] = "/tmp/velto-service-fakes-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    // A file where each folder goes refuses whoever runs the test, root too.
    const std::string alone = std::string(pattern) + "/alone";
    const std::string explained = std::string(pattern) + "/explained";
    std::ofstream(alone) << "x";
    std::ofstream(explained) << "x";
    std::error_code error;
    std::filesystem::create_directories(alone, error);
    const std::string reason = error.message();
    ASSERT_FALSE(reason.empty());
    {
        TestConsoleCapture console;
        for (int i = 0; i < 2; ++i)
            EXPECT_FALSE(SaveStoredServices(alone + "/ServiceFakes.txt", StoredServices()));
        EXPECT_EQ(console.Total(), 1) << console.Text();
        const std::string named = "Service stand-in file " + alone + "/ServiceFakes.txt could not be written: " + reason;
        EXPECT_TRUE(console.Contains(named.c_str())) << console.Text();
    }
    TestConsoleCapture console;
    ReportPersistentDataNotKept("Could not create the save folder: Permission denied", explained + "/Saves");
    EXPECT_FALSE(SaveStoredServices(explained + "/ServiceFakes.txt", StoredServices()));
    EXPECT_EQ(console.Total(), 1) << "the save folder's line alone\n" << console.Text();
    std::filesystem::remove_all(pattern);
}

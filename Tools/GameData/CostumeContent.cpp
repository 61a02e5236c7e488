#include "Tools/GameData/CostumeContent.h"

const char* CostumeTableText()
{
    return
        "Id\tName\tCondition\tColourSet\tEffect\tStorePosition\tCapsuleRank\tWeight\n"
        "0\tPlain\t0\t0\t0\t0\t1\t0\n"
        "1\tMeadow\t1\t1\t1\t1\t1\t0.3\n"
        "2\tSky\t1\t2\t2\t2\t2\t0.25\n"
        "3\tEarth\t3\t3\t3\t3\t1\t0\n"
        "4\tSunny\t4\t4\t5\t4\t2\t0\n"
        "5\tBlossom\t1\t5\t7\t5\t2\t0.2\n"
        "6\tAmber\t5\t6\t8\t6\t1\t0\n"
        "7\tOak\t7\t7\t9\t7\t3\t0\n"
        "8\tEmber\t9\t8\t10\t8\t2\t0\n"
        "9\tFrost\t10\t9\t11\t9\t3\t0\n"
        "10\tMist\t11\t10\t12\t10\t3\t0\n"
        "11\tDusk\t1,12\t11\t14\t11\t3\t0.25";
}

const char* ConditionTableText()
{
    return
        "Condition\tValue1\tValue2\tValue3\tFormat\tCostumeId\n"
        "0\t-1\t-1\t-1\t\t-1\n"
        "1\t-1\t-1\t-1\tFrom the prize machine\t-1\n"
        "2\t-1\t-1\t-1\t\t-1\n"
        "3\t3\t-1\t-1\tSink {0} holes in a row\t3\n"
        "4\t5\t-1\t-1\tSink {0} holes in a row\t4\n"
        "5\t1\t-1\t-1\tLand past the far edge with {0} life lost\t6\n"
        "6\t-1\t-1\t-1\tFind the hidden spot\t-1\n"
        "7\t3\t-1\t-1\tSplash into water {0} times\t7\n"
        "8\t-1\t-1\t-1\t\t-1\n"
        "9\t50\t-1\t-1\tSink {0} holes in all\t8\n"
        "10\t200\t-1\t-1\tSink {0} holes in all\t9\n"
        "11\t20\t-1\t-1\tScore {0} in one round\t10\n"
        "12\t40\t-1\t-1\tScore {0} in one round\t11\n"
        "13\t60\t-1\t-1\tScore {0} in one round\t-1\n"
        "14\t-1\t-1\t-1\t\t-1";
}

const char* GiftTableText()
{
    return
        "Gift\tWait\n"
        "0\t600\n"
        "1\t1200\n"
        "2\t1800\n"
        "3\t2400\n"
        "4\t3000\n"
        "5\t3600\n"
        "6\t4200\n"
        "7\t4800\n"
        "8\t5400\n"
        "9\t6000\n"
        "10\t6600\n"
        "11\t7200\n"
        "12\t7800\n"
        "13\t8400\n"
        "14\t9000\n"
        "15\t9600\n"
        "16\t10200\n"
        "17\t10800\n"
        "18\t11400\n"
        "19\t12000\n"
        "20\t12600";
}

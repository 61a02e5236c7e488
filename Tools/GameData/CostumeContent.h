// The built-in costume, unlock-condition and gift tables of the bundle, as tab-separated text.
#pragma once

// Costumes by id: name, unlock condition (condition rows; "1" marks the prize machine), colour set,
// effect index, store position, capsule rank and prize weight.
const char* CostumeTableText();
// Condition rows 0-14: the threshold and two more values, the description format and the costume.
const char* ConditionTableText();
// Gift rows 0-20: the seconds to the next gift after that many claims.
const char* GiftTableText();

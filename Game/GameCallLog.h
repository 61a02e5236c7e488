// The operations of the game classes that later work fills in have empty bodies now; each writes
// one line here ("Class.Operation(args)"), so a test can see the calls the built Parts make.
#pragma once

#include <string>
#include <vector>

namespace GameCallLog
{
void Record(const std::string& call);
const std::vector<std::string>& Calls();
void Clear();
// Whether the calls hold this line.
bool Has(const std::string& call);
} // namespace GameCallLog

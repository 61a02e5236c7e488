// The six transfer kinds together, for files that instantiate a class's transfer for every kind.
#pragma once

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/GenerateTypeTree.h"
#include "Runtime/Serialize/RemapPPtr.h"
#include "Runtime/Serialize/StreamRead.h"
#include "Runtime/Serialize/StreamReadSwapped.h"
#include "Runtime/Serialize/StreamWrite.h"

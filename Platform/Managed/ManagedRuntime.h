// Managed runtime: the one header script classes and the scripting bridge include.
#pragma once

#include "Platform/Managed/ManagedCollections.h"
#include "Platform/Managed/ManagedCorlib.h"
#include "Platform/Managed/ManagedCoroutine.h"
#include "Platform/Managed/ManagedDelegate.h"
#include "Platform/Managed/ManagedDomain.h"
#include "Platform/Managed/ManagedEngineClasses.h"
#include "Platform/Managed/ManagedException.h"
#include "Platform/Managed/ManagedGC.h"
#include "Platform/Managed/ManagedInternalCalls.h"
#include "Platform/Managed/ManagedInvoke.h"
#include "Platform/Managed/ManagedMetadata.h"
#include "Platform/Managed/ManagedObjects.h"
#include "Platform/Managed/ManagedRef.h"
#include "Platform/Managed/ManagedRegistration.h"
#include "Platform/Managed/ManagedStackFrame.h"
#include "Platform/Managed/ManagedUTF.h"

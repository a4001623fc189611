// The precompiled header of every library and program with several source files (the build
// adds it, cmake/OrvoPch.cmake): the standard headers most files use and the platform's
// own stable types. A file still includes what it uses.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/WinTypes.h"

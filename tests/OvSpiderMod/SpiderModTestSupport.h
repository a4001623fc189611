// The spider module's tests: an application object whose class registry the module's entry
// filled (recording the order of registration), objects made by class id and released at the end,
// rows written as name-value lists, and rule items that count their destruction.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/OvSpiderMod.h"
#include "common/ServiceCaches.h"

// Releases an IComObjBase-derived object.
struct ReleaseObject {
    template <class T>
    void operator()(T* object) const {
        if (object)
            object->Release();
    }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseObject>;

// An application object that records the class ids registered with it.
class RecordingApp : public COXAppBase {
public:
    int RegisterRuntimeObj(int classId, CRuntimeClass* runtimeClass) override {
        registered.push_back(classId);
        return COXAppBase::RegisterRuntimeObj(classId, runtimeClass);
    }
    std::vector<int> registered;
};

// Unsets the proxy variables, so that requests to the loopback servers go direct.
inline void UnsetProxyEnvironment() {
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
}

// The time point of a local date and time.
inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute,
                                                       int second) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts));
}

inline COXObject Row(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
    COXObject row;
    for (const auto& [name, value] : pairs)
        row.SetAt(name, value);
    return row;
}

class SpiderModTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitApplicationModule(&app, 0), 1); }
    void TearDown() override { ResetServiceCaches(); }

    // A new object of the class id as its interface; the test fails when it is not one.
    template <class I>
    Owned<I> Make(int classId) {
        CObject* object = app.CreateRuntimeObj(classId);
        I* typed = dynamic_cast<I*>(object);
        if (!typed)
            delete object;
        EXPECT_NE(typed, nullptr) << classId;
        return Owned<I>(typed);
    }

    RecordingApp app;
};

// A rule item that counts how many of its kind were destroyed.
template <class Base>
class CountedItem : public Base {
public:
    explicit CountedItem(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedItem() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

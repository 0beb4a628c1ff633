#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// The named environment variables as they were, put back (or unset again) when it goes: a
// test may set and unset them freely in between.
class SavedEnvironment {
public:
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* now = std::getenv(name);
            saved_.push_back({name, now != nullptr, now != nullptr ? now : ""});
        }
    }
    ~SavedEnvironment() {
        for (const Variable& v : saved_) {
            v.had ? setenv(v.name.c_str(), v.value.c_str(), 1) : unsetenv(v.name.c_str());
        }
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    struct Variable {
        std::string name;
        bool had;
        std::string value;
    };
    std::vector<Variable> saved_;
};

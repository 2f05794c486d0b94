/*
 * Logs named calls in order and answers with the result scripted under that name, else the
 * caller's success value. Log and results last for the whole process, so scripted results carry
 * over until Reset clears both.
 */
#include "app/startup_standin.h"

#include <map>

namespace gsstandin {

namespace {
std::map<std::string, int>& Results() {
    static std::map<std::string, int> results;
    return results;
}
}  // namespace

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

int Call(const char* name, int success) {
    Log().push_back(name);
    // find adds no entry, so a scripted 0 stays distinct from a name without a script.
    auto it = Results().find(name);
    return it == Results().end() ? success : it->second;
}

int Answer(const char* name, int success) {
    auto it = Results().find(name);
    return it == Results().end() ? success : it->second;
}

void SetResult(const std::string& name, int result) { Results()[name] = result; }

void Reset() {
    Log().clear();
    Results().clear();
}

}  // namespace gsstandin

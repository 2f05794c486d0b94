// The record of the shell opens that the fake back end keeps in place of
// starting a browser.
#pragma once

#include <string>
#include <vector>

namespace gs::shell {

// The addresses opened under the current fake, in order.
std::vector<std::string> RecordedOpens();

}  // namespace gs::shell
